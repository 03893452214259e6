// SPDX-License-Identifier: MIT
#pragma once
// frmAbout, the about box, as logic apart from its widgets. The logic fills the view at
// load and answers its three actions; the Qt view is about_box_qt.h, tests use a view
// of their own.
//
//   AboutInfo            what the box shows (title, version, notice, memory, web page)
//   PhysicalMemoryText   the memory figure: whole KB, thousands grouped, "" for 0
//   VersionText          "Version " major "." minor "." revision
//   AboutBoxView         what the logic asks of a view
//   AboutBoxEvents       what a view reports to the logic
//   AboutBox             load, OK, system information, web page

#include <cstdint>
#include <functional>
#include <string>

namespace tansaku {

struct AboutInfo {
    std::u16string title;  // the application title
    int major = 0;
    int minor = 0;
    int revision = 0;
    std::u16string legalNotice;
    std::uint64_t totalPhysicalBytes = 0;  // the physical memory the system can use
    std::u16string url;                    // the project's web page; empty: no link shown
};

// bytes / 1024 rounded down, with "," between groups of three digits: 536,281,088
// bytes give "523,712". Nothing at all for less than 1 KB.
std::u16string PhysicalMemoryText(std::uint64_t totalPhysicalBytes);

std::u16string VersionText(int major, int minor, int revision);

// The program's own: title, version and notice from the build, the web page; the total
// physical memory as the caller read it from the probes.
AboutInfo ProgramAboutInfo(std::uint64_t totalPhysicalBytes);

class AboutBoxView {
  public:
    virtual ~AboutBoxView() = default;
    virtual void setCaption(const std::u16string& caption) = 0;
    virtual void setTitle(const std::u16string& text) = 0;        // lblTitle
    virtual void setVersion(const std::u16string& text) = 0;      // lblVersion
    virtual void setLegalNotice(const std::u16string& text) = 0;  // the notice label
    virtual void setMemoryLine(const std::u16string& text) = 0;   // lblDisclaimer
    virtual void setUrl(const std::u16string& text) = 0;          // lblURL; empty: hidden
    virtual void close() = 0;                                     // unload the box
};

// What a view reports. Handlers run on the user-interface thread.
class AboutBoxEvents {
  public:
    virtual ~AboutBoxEvents() = default;
    virtual void onLoad() = 0;      // once, before the box is first shown
    virtual void onOk() = 0;        // cmdOK
    virtual void onSysInfo() = 0;   // cmdSysInfo
    virtual void onUrlClick() = 0;  // lblURL
};

class AboutBox final : public AboutBoxEvents {
  public:
    // openUrl: hands the address to the desktop's browser; its failure is not reported.
    // startSysInfo: the "ｼｽﾃﾑ情報(&S)..." action (StartSysInfo on this machine).
    AboutBox(AboutBoxView& view, AboutInfo info,
             std::function<void(const std::u16string& url)> openUrl,
             std::function<void()> startSysInfo);

    void onLoad() override;      // fills every label and the caption, under the busy pointer
    void onOk() override;        // unloads the box
    void onSysInfo() override;   // starts the tool; the box stays open
    void onUrlClick() override;  // opens the page; the box stays open

  private:
    AboutBoxView& view_;
    AboutInfo info_;
    std::function<void(const std::u16string&)> openUrl_;
    std::function<void()> startSysInfo_;
};

}  // namespace tansaku
