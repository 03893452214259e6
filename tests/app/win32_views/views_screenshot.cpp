// SPDX-License-Identifier: MIT
// Shows one window for a screenshot: views_screenshot.exe main
#include <windows.h>

#include <string>

#include "app/frm_system/system_window_win32.h"
#include "app/panel/panel_items.h"
#include "settings/about_box_win32.h"
#include "settings/settings_dialog_win32.h"

namespace {
struct NoEvents final : tansaku::SystemWindowEvents {
    void onButton(int) override {}
    void onMenuItem(int) override {}
    void onMailFieldFocus(tansaku::MailField) override {}
    void onUnload() override { PostQuitMessage(0); }
};
struct SettingsEvents final : tansaku::SettingsDialogEvents {
    tansaku::SettingsDialogWin32* view = nullptr;
    void onLoad() override {
        view->setCaption(u"設定 - Tansaku");
        view->setFieldText(tansaku::SettingsField::SmtpServer, u"mail.example.jp");
        view->setFieldText(tansaku::SettingsField::SmtpPort, u"587");
        view->setFieldText(tansaku::SettingsField::To, u"kanri@example.jp");
        view->setFieldText(tansaku::SettingsField::From, u"pc-report@example.jp");
        view->setFieldText(tansaku::SettingsField::Subject, u"PC情報");
        view->setSecurityMode(u"starttls");
        view->setUserName(u"pc-report");
        view->setSecretStoreAvailable(true);
    }
    void onButton(int) override {}
    void onHelp() override {}
    void onQueryUnload() override {}
};

struct AboutEvents final : tansaku::AboutBoxEvents {
    tansaku::AboutBoxWin32* view = nullptr;
    void onLoad() override {
        view->setCaption(u"Tansakuのﾊﾞｰｼﾞｮﾝ情報");
        view->setTitle(u"Tansaku");
        view->setVersion(u"Version 1.0.0");
        view->setLegalNotice(u"Copyright © 2026 Tansaku の開発者");
        view->setUrl(u"");
        view->setMemoryLine(u"Windowsが使用できる物理ﾒﾓﾘ: 16,651,904 KB");
    }
    void onOk() override { view->close(); }
    void onSysInfo() override {}
    void onUrlClick() override {}
};
}  // namespace

int main(int argc, char** argv) {
    const std::string which = argc > 1 ? argv[1] : "main";
    if (which == "settings") {
        SettingsEvents events;
        tansaku::SettingsDialogWin32 dialog(nullptr, nullptr);
        events.view = &dialog;
        dialog.setEvents(events);
        dialog.showModal();
        return 0;
    }
    if (which == "about") {
        AboutEvents events;
        tansaku::AboutBoxWin32 box(nullptr);
        events.view = &box;
        box.setEvents(events);
        box.showModal();
        return 0;
    }
    using tansaku::panel::Label;
    NoEvents events;
    tansaku::SystemWindowWin32 view(events);
    view.setCaption(u"Tansaku");
    view.centreOnScreen();
    const std::pair<Label, const char16_t*> values[] = {
        {Label::ComputerName, u"DESKTOP-TANSAKU"},
        {Label::OperatingSystem, u"Windows 11"},
        {Label::WindowsVersion, u"10.0 22631"},
        {Label::ProcessorType, u"Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz"},
        {Label::Processors, u"8"},
        {Label::TotalPhys, u"16,651,904KB"},
        {Label::ProcessorLevel, u"6 (1800 MHz)"},
        {Label::ProcessorRevision, u"Model 142 Stepping 10"},
        {Label::WindowsDirectory, u"C:\\Windows\\"},
        {Label::SystemDirectory, u"C:\\Windows\\system32\\"},
        {Label::TemporaryDirectory, u"C:\\Users\\yamada\\AppData\\Local\\Temp\\"},
        {Label::Keyboard, u"日本語キーボード (106/109 キー)"},
        {Label::FunctionKeys, u"12"},
        {Label::ScreenResolution, u"1920*1080"},
        {Label::UserName, u"yamada"},
        {Label::MicrosoftNetwork, u"WORKGROUP(ワークグループ)"},
        {Label::TickCount, u"0日2時13分5秒"},
        {Label::MemoryLoad, u"41 %"},
        {Label::AvailPhys, u"9,812,004KB(利用可能)/16,651,904KB(全体)"},
        {Label::AvailPageFile, u"12,004,112KB(利用可能)/19,142,272KB(全体)"},
        {Label::AvailVirtual, u"137,438,696,808KB(利用可能)/137,438,953,472KB(全体)"},
        {Label::DefaultPrinter, u"Microsoft Print to PDF"},
        {Label::NetworkAdapter, u"Intel(R) Ethernet Connection I219-V"},
        {Label::NetworkMACAddress, u"00-1B-21-3A-4F-5C"},
        {Label::NetworkIPAddress, u"192.168.1.23"},
        {Label::NetworkSubNetMasks, u"255.255.255.0"},
        {Label::NetworkDefaultGatewayAddress, u"192.168.1.1"},
        {Label::NetworkDNSAddress, u"192.168.1.1"},
        {Label::NetworkHostName, u"DESKTOP-TANSAKU"},
        {Label::NetworkDomainName, u""},
        {Label::NetworkDHCPAddress, u"192.168.1.1"},
        {Label::NetworkGetLease, u"2027/01/04 9:12:30"},
        {Label::NetworkExpireLease, u"2027/01/05 9:12:30"},
    };
    for (const auto& [label, text] : values) view.setLabel(label, text);
    view.setDriveText(
        u"Disk C:\\\r\n  Volume Name: Windows\r\n  File System: NTFS\r\n  Drive Type:  Fixed\r\n"
        u"  Total Space: 243,582.00MB\r\n  Free Space:  101,223.52MB\r\n");
    view.setMailField(tansaku::MailField::SmtpServer, u"mail.example.jp");
    view.setMailField(tansaku::MailField::SmtpPort, u"25");
    view.setMailField(tansaku::MailField::SmtpTo, u"kanri@example.jp");
    view.setMailField(tansaku::MailField::SmtpFrom, u"pc-report@example.jp");
    view.setMailField(tansaku::MailField::SmtpSubject, u"PC情報");
    view.setStatusText(u"PCの情報を表示しました。");
    view.show();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(view.window(), &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return 0;
}
