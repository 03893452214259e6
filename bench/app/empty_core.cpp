// SPDX-License-Identifier: MIT
// The floor of a terminal face: a program on Qt Core alone that makes its application
// object, writes one line and ends.
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::puts("empty");
    return 0;
}
