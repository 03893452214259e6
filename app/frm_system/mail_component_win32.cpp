// SPDX-License-Identifier: MIT
// The mail component on Windows: Hikyaku.clsSendEmail, the in-process COM server of
// Hikyaku.dll, created by its class identifier and called through its interface table.
// This thread enters a single-threaded apartment for it (the component's send window
// runs on the caller's thread) and leaves it when the component is gone.

// windows.h first: the OLE headers build on its types.
// clang-format off
#include <windows.h>
#include <oleauto.h>
// clang-format on

#include <cwchar>
#include <string>

#include "app/frm_system/mail_component.h"
#include "hikyaku_h.h"

namespace tansaku {

namespace fs = std::filesystem;

namespace {

constexpr char16_t NotRegisteredHint[] =
    u"Hikyaku.dll が登録されていません。Tansaku を入れ直すか、管理者のコマンドプロンプトで "
    u"regsvr32 Hikyaku.dll を実行してください。";

// The system's text of an error, without its line end, and the code in hexadecimal:
// "クラスが登録されていません (0x80040154)".
std::u16string errorText(HRESULT error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::u16string described;
    if (length > 0 && text) described.assign(text, text + length);
    if (text) LocalFree(text);
    while (!described.empty() &&
           (described.back() == u'\r' || described.back() == u'\n' || described.back() == u' '))
        described.pop_back();
    wchar_t code[16];
    std::swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(error));
    const std::u16string codeText(code, code + std::wcslen(code));
    return described.empty() ? u"エラー " + codeText : described + u" (" + codeText + u")";
}

// One BSTR for the length of a call.
class Bstr {
  public:
    explicit Bstr(const std::u16string& text)
        : value_(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                                   static_cast<UINT>(text.size()))) {}
    ~Bstr() { SysFreeString(value_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    operator BSTR() const { return value_; }

  private:
    BSTR value_;
};

// The apartment this thread entered for the component, left again with it.
class Apartment {
  public:
    // S_OK or S_FALSE (entered, or already in one of its kind): left at the end.
    explicit Apartment(HRESULT entered) : entered_(SUCCEEDED(entered)) {}
    ~Apartment() {
        if (entered_) CoUninitialize();
    }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;

  private:
    bool entered_;
};

class ComComponent final : public MailComponent {
  public:
    ComComponent(std::unique_ptr<Apartment> apartment, _clsSendEmail* object)
        : apartment_(std::move(apartment)), object_(object) {}
    ~ComComponent() override {
        object_->Release();  // before the apartment is left
    }
    ComComponent(const ComComponent&) = delete;
    ComComponent& operator=(const ComComponent&) = delete;

    void put_Security(std::u16string security) override {
        object_->put_Security(Bstr(security));
    }
    void put_UserName(std::u16string user) override { object_->put_UserName(Bstr(user)); }
    void put_Password(std::u16string password) override {
        Bstr value(password);
        object_->put_Password(value);
        SecureZeroMemory(static_cast<BSTR>(value), password.size() * sizeof(OLECHAR));
        SecureZeroMemory(password.data(), password.size() * sizeof(char16_t));
    }
    void put_CAFile(std::u16string file) override { object_->put_CAFile(Bstr(file)); }
    void put_Charset(std::u16string charset) override {
        // The classic form needs no call, as on Linux.
        if (charset != u"iso-2022-jp") object_->put_Charset(Bstr(charset));
    }
    // The COM interface has no such option: its send window is a window of its own,
    // which closes itself after the send (AutoExit).
    void put_StatusLines(std::u16string) override {}
    bool writesStatusLines() const override { return false; }

    std::int32_t SendEmail(std::u16string SmtpServer, std::u16string SmtpPort,
                           std::u16string SmtpFrom, std::u16string SmtpFromName,
                           std::u16string SmtpTo, std::u16string SmtpSubject,
                           std::u16string SmtpMessage, std::u16string SmtpFile,
                           std::u16string PopupMessageFlag, std::u16string AutoRun,
                           std::u16string AutoExit, std::u16string TimedOut) override {
        LONG outcome = 1;  // not sent, unless the component says otherwise
        const HRESULT called = object_->SendEmail(
            Bstr(SmtpServer), Bstr(SmtpPort), Bstr(SmtpFrom), Bstr(SmtpFromName), Bstr(SmtpTo),
            Bstr(SmtpSubject), Bstr(SmtpMessage), Bstr(SmtpFile), Bstr(PopupMessageFlag),
            Bstr(AutoRun), Bstr(AutoExit), Bstr(TimedOut), &outcome);
        return SUCCEEDED(called) ? static_cast<std::int32_t>(outcome) : 1;
    }

  private:
    std::unique_ptr<Apartment> apartment_;
    _clsSendEmail* object_;
};

}  // namespace

// COM's registry is the only place looked in.
ComponentSearch DefaultComponentSearch(const fs::path&) { return {}; }

std::unique_ptr<MailComponent> CreateSendEmailComponent(const ComponentSearch&,
                                                        std::u16string& error) {
    const auto failed = [&error](HRESULT why) -> std::unique_ptr<MailComponent> {
        error = std::u16string(ComponentFailureText) + u"\r\n" + errorText(why);
        // The likeliest cause, which the system's text does not name.
        if (why == REGDB_E_CLASSNOTREG) error += u"\r\n" + std::u16string(NotRegisteredHint);
        return nullptr;
    };
    const HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // A thread already in the multithreaded apartment cannot enter this one.
    if (FAILED(entered)) return failed(entered);
    auto apartment = std::make_unique<Apartment>(entered);
    _clsSendEmail* object = nullptr;
    const HRESULT created = CoCreateInstance(CLSID_clsSendEmail, nullptr, CLSCTX_INPROC_SERVER,
                                             IID__clsSendEmail, reinterpret_cast<void**>(&object));
    if (FAILED(created) || object == nullptr) return failed(FAILED(created) ? created : E_NOINTERFACE);
    return std::make_unique<ComComponent>(std::move(apartment), object);
}

}  // namespace tansaku
