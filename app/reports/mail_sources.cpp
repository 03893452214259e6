// SPDX-License-Identifier: MIT
#include "app/reports/mail_sources.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

namespace tansaku::reports {
namespace {

namespace fs = std::filesystem;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::u16string shown(const fs::path& path) {
    return QString::fromLocal8Bit(path.native()).toStdU16String();
}

// An mbox, read in blocks: a line is looked at only for its start, so a mail with one
// enormous line costs no more memory than `largest`.
// `head` holds its first bytes, already read (a pipe cannot be read twice).
void readMbox(std::FILE* file, std::string_view head, const std::string& where, std::size_t largest,
              const MailVisitor& visit) {
    std::vector<char> block(1 << 16);
    std::string mail;
    std::string lineStart;  // the first bytes of the current line, up to ">>>>From "
    bool atLineStart = true;
    bool inMail = false;
    bool tooLarge = false;
    int number = 0;

    auto finish = [&] {
        if (!inMail) return;
        MailItem item{where + ":" + std::to_string(number), {}, tooLarge, false};
        if (!tooLarge) item.bytes = mail;
        visit(item);
        mail.clear();
        tooLarge = false;
    };
    auto append = [&](std::string_view bytes) {
        if (tooLarge || !inMail) return;  // nothing before the first separator is a mail
        if (mail.size() + bytes.size() > largest) {
            tooLarge = true;
            mail.clear();
            mail.shrink_to_fit();
            return;
        }
        mail.append(bytes);
    };
    // Called once the start of a line is known (or the line ended before it was long
    // enough to tell): a "From " line separates mails, a quoted one loses one ">".
    auto startLine = [&](std::string_view start) {
        if (start.starts_with("From ")) {
            finish();
            inMail = true;
            ++number;
            return;  // the separator is no part of the mail
        }
        const std::size_t quotes = start.find_first_not_of('>');
        if (quotes != std::string_view::npos && quotes > 0 &&
            start.substr(quotes).starts_with("From "))
            start.remove_prefix(1);
        append(start);
    };

    bool skippingSeparator = false;
    auto feed = [&](std::string_view rest) {
        while (!rest.empty()) {
            const std::size_t newline = rest.find('\n');
            const std::string_view piece =
                rest.substr(0, newline == std::string_view::npos ? rest.size() : newline + 1);
            rest.remove_prefix(piece.size());
            const bool ends = piece.back() == '\n';
            if (atLineStart || !lineStart.empty()) {
                // Gather enough of the line to tell what it is.
                lineStart.append(piece);
                const std::size_t quotes = lineStart.find_first_not_of('>');
                const bool known = ends || lineStart.size() > 4096 ||
                                   (quotes != std::string::npos && lineStart.size() >= quotes + 5);
                atLineStart = false;
                if (!known) continue;
                skippingSeparator = !ends && lineStart.starts_with("From ");
                startLine(lineStart);
                lineStart.clear();
            } else if (!skippingSeparator) {
                append(piece);
            }
            if (ends) {
                atLineStart = true;
                skippingSeparator = false;
            }
        }
    };
    feed(head);
    std::size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), file)) > 0)
        feed(std::string_view(block.data(), got));
    if (!lineStart.empty()) startLine(lineStart);
    finish();
}

// One file: a single mail, or an mbox. `buffer` is reused from file to file.
// False when the file cannot be opened; it is then handed on as unreadable only when
// `visitUnreadable` says so.
bool readFile(const fs::path& path, std::size_t largest, const MailVisitor& visit,
              std::string& buffer, bool visitUnreadable = true) {
    const std::string where = path.string();
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        if (visitUnreadable) visit(MailItem{where, {}, false, true});
        return false;
    }
    // The first bytes tell an mbox; they are read once, as a pipe (a path like
    // /dev/stdin or <(...)) can be read only once.
    char head[5];
    const std::size_t headSize = std::fread(head, 1, sizeof head, file.get());
    if (std::string_view(head, headSize) == "From ") {
        readMbox(file.get(), std::string_view(head, headSize), where, largest, visit);
        return true;
    }
    std::error_code error;
    if (fs::is_regular_file(path, error) && fs::file_size(path, error) > largest && !error) {
        visit(MailItem{where, {}, true, false});
        return true;
    }
    buffer.assign(head, headSize);
    char block[1 << 16];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) {
        if (buffer.size() + got > largest) {  // it grew while being read, or is a pipe
            visit(MailItem{where, {}, true, false});
            return true;
        }
        buffer.append(block, got);
    }
    visit(MailItem{where, buffer, false, std::ferror(file.get()) != 0});
    return true;
}

bool isMaildir(const fs::path& folder) {
    std::error_code error;
    return fs::is_directory(folder / "cur", error) || fs::is_directory(folder / "new", error);
}

// A file of a folder being read: its name and which folder it is in. Only names are held
// (a Maildir of many mails is listed whole before it is read, for the order of arrival).
struct FolderFile {
    std::string name;
    std::uint8_t folder;
};

// The files (not folders, not hidden) of `folder`, appended to `files`.
void filesIn(const fs::path& folder, std::uint8_t index, std::vector<FolderFile>& files) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        std::error_code kind;
        if (it->is_regular_file(kind)) files.push_back({std::move(name), index});
    }
}

}  // namespace

bool ForEachMail(const fs::path& path, std::size_t largest, const MailVisitor& visit,
                 std::u16string& error) {
    std::error_code status;
    const fs::file_status kind = fs::status(path, status);
    if (status || !fs::exists(kind)) {
        error = shown(path) + u": ありません";
        return false;
    }
    std::string buffer;
    if (!fs::is_directory(kind)) {
        if (readFile(path, largest, visit, buffer, false)) return true;
        error = shown(path) + u": 読めません";
        return false;
    }
    std::vector<FolderFile> files;
    std::vector<fs::path> folders;
    if (isMaildir(path)) {
        folders = {path / "new", path / "cur"};
    } else {
        std::error_code listing;
        fs::directory_iterator probe(path, listing);
        if (listing) {
            error = shown(path) + u": 読めません";
            return false;
        }
        folders = {path};
    }
    for (std::size_t i = 0; i < folders.size(); ++i)
        filesIn(folders[i], static_cast<std::uint8_t>(i), files);
    // Maildir names begin with the second of delivery: by name is nearly by arrival.
    std::sort(files.begin(), files.end(),
              [](const FolderFile& a, const FolderFile& b) { return a.name < b.name; });
    for (const FolderFile& file : files)
        readFile(folders[file.folder] / file.name, largest, visit, buffer);
    return true;
}

}  // namespace tansaku::reports
