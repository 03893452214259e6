// SPDX-License-Identifier: MIT
// Shows one window for a screenshot: views_screenshot.exe main|settings|about
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/frm_system/system_window_win32.h"
#include "app/panel/panel_items.h"
#include "settings/dialogs.h"
#include "settings/settings_file.h"

namespace {
struct NoEvents final : tansaku::SystemWindowEvents {
    void onButton(int) override {}
    void onMenuItem(int) override {}
    void onMailFieldFocus(tansaku::MailField) override {}
    void onUnload() override { PostQuitMessage(0); }
};
struct MainWindowFields final : tansaku::MailFieldsTarget {
    void setMailFields(const tansaku::MailSettingsRecord&) override {}
};

// A settings file of its own, in the temporary folder.
void UseSettingsFile() {
    wchar_t folder[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, folder);
    const std::filesystem::path file = std::filesystem::path(folder) / L"tansaku-screenshot.ini";
    std::ofstream(file, std::ios::binary)
        << "[Tansaku]\r\nSmtpServer=mail.example.jp\r\nSmtpPort=587\r\n"
           "From=pc-report@example.jp\r\nTo=kanri@example.jp\r\nSubject=PC\x8f\xee\x95\xf1\r\n"
           "SmtpSecurity=starttls\r\nSmtpUser=pc-report\r\n";
    tansaku::IniFilePath = file;
}
}  // namespace

int main(int argc, char** argv) {
    const std::string which = argc > 1 ? argv[1] : "main";
    // The two dialogs as the main window opens them: the shared logic and the Win32 views.
    if (which == "settings") {
        UseSettingsFile();
        MainWindowFields fields;
        tansaku::ShowSettingsDialog({}, fields, {});
        return 0;
    }
    if (which == "about") {
        tansaku::ShowAboutBox({}, {{}, [] { return std::uint64_t{17051549696}; }});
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
