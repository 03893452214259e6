// SPDX-License-Identifier: MIT
// The component's three message boxes.

#include <gtest/gtest.h>

#include "base/window/recording_services.h"
#include "mail/net/bas_wsock.h"

using tansaku::ui::MessageIcon;

TEST(jobNetBoxes, TextCaptionAndIcon) {
    tansaku::ui::RecordingServices services(false);
    tansaku::ui::ScopedServices scope(services);
    services.setBusyPointer(true);
    hikyaku::ShowWarning(u"タイムアウトが発生しました！");
    // Set again so that the second box also starts from a busy pointer; the false recorded for it
    // then shows that ShowApplicationError turned the pointer back itself.
    services.setBusyPointer(true);
    hikyaku::ShowApplicationError(u"接続が拒否された。");
    hikyaku::ShowInformation(u"メッセージが送信されました！");

    // Stops the test here on a wrong count, since the lines below index boxes 0 to 2.
    ASSERT_EQ(services.boxes.size(), 3u);
    EXPECT_EQ(services.boxes[0].text, std::u16string(u"タイムアウトが発生しました！"));
    EXPECT_EQ(services.boxes[0].icon, MessageIcon::Exclamation);
    // Only this call adds to its text: a heading and a CR LF come before the caller's words, while
    // the other two show theirs unchanged.
    EXPECT_EQ(services.boxes[1].text,
              std::u16string(u"アプリケーションエラー！\r\n接続が拒否された。"));
    EXPECT_EQ(services.boxes[1].icon, MessageIcon::Exclamation);
    EXPECT_EQ(services.boxes[2].text, std::u16string(u"メッセージが送信されました！"));
    EXPECT_EQ(services.boxes[2].icon, MessageIcon::Information);
    for (const auto& box : services.boxes) EXPECT_EQ(box.caption, std::u16string(u"メール送信"));
    // The normal pointer before every box.
    EXPECT_EQ(services.busyBeforeBox, (std::vector<bool>{false, false, false}));
}
