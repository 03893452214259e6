// SPDX-License-Identifier: MIT
#include "mail/component/win32/com_object.h"

#include <oleauto.h>

#include <atomic>
#include <exception>
#include <memory>
#include <new>

#include "hikyaku_h.h"
#include "mail/component/win32/bstr_text.h"
#include "mail/job/cls_send_email.h"

namespace hikyaku::com {

namespace {

std::atomic<long> liveObjects{0};
std::atomic<long> serverLocks{0};

// What SendEmail answers when the job itself could not run: not sent, no specific cause.
constexpr LONG NotSent = 1;

// The type information of _clsSendEmail, read from the type library in this DLL. For a
// dual interface the table's own description is the one DispInvoke needs.
HRESULT loadTypeInfo(ITypeInfo** dispatchInfo, ITypeInfo** tableInfo) {
    const std::wstring path = modulePath();
    if (path.empty()) return E_FAIL;
    ITypeLib* library = nullptr;
    HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
    if (FAILED(hr)) return hr;
    hr = library->GetTypeInfoOfGuid(IID__clsSendEmail, dispatchInfo);
    library->Release();
    if (FAILED(hr)) return hr;
    HREFTYPE table = 0;
    ITypeInfo* info = nullptr;
    if (SUCCEEDED((*dispatchInfo)->GetRefTypeOfImplType(-1, &table)) &&
        SUCCEEDED((*dispatchInfo)->GetRefTypeInfo(table, &info))) {
        *tableInfo = info;
    } else {
        (*dispatchInfo)->AddRef();
        *tableInfo = *dispatchInfo;
    }
    return S_OK;
}

class SendEmailObject final : public _clsSendEmail {
  public:
    SendEmailObject() { ++liveObjects; }
    ~SendEmailObject() {
        if (tableInfo_) tableInfo_->Release();
        if (dispatchInfo_) dispatchInfo_->Release();
        --liveObjects;
    }
    SendEmailObject(const SendEmailObject&) = delete;
    SendEmailObject& operator=(const SendEmailObject&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            IsEqualIID(riid, IID__clsSendEmail)) {
            *object = static_cast<_clsSendEmail*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // IDispatch, answered from the type library
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        const HRESULT hr = ensureTypeInfo();
        if (FAILED(hr)) return hr;
        dispatchInfo_->AddRef();
        *info = dispatchInfo_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
        const HRESULT hr = ensureTypeInfo();
        if (FAILED(hr)) return hr;
        return DispGetIDsOfNames(tableInfo_, names, count, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID riid, LCID, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argError) override {
        if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
        const HRESULT hr = ensureTypeInfo();
        if (FAILED(hr)) return hr;
        // DispInvoke calls back into the table below, with the arguments converted.
        return DispInvoke(static_cast<_clsSendEmail*>(this), tableInfo_, member, flags, params,
                          result, exception, argError);
    }

    // _clsSendEmail
    HRESULT STDMETHODCALLTYPE SendEmail(BSTR SmtpServer, BSTR SmtpPort, BSTR SmtpFrom,
                                        BSTR SmtpFromName, BSTR SmtpTo, BSTR SmtpSubject,
                                        BSTR SmtpMessage, BSTR SmtpFile, BSTR PopupMessageFlag,
                                        BSTR AutoRun, BSTR AutoExit, BSTR TimedOut,
                                        LONG* SendOutcome) override {
        if (!SendOutcome) return E_POINTER;
        // The call never fails: whatever goes wrong inside is the outcome.
        LONG outcome = NotSent;
        try {
            outcome = impl_.SendEmail(
                textOf(SmtpServer), textOf(SmtpPort), textOf(SmtpFrom), textOf(SmtpFromName),
                textOf(SmtpTo), textOf(SmtpSubject), textOf(SmtpMessage), textOf(SmtpFile),
                textOf(PopupMessageFlag), textOf(AutoRun), textOf(AutoExit), textOf(TimedOut));
        } catch (...) {
            outcome = NotSent;
        }
        *SendOutcome = outcome;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE put_Security(BSTR value) override {
        return put(value, &hikyaku::clsSendEmail::put_Security);
    }
    HRESULT STDMETHODCALLTYPE get_Security(BSTR* value) override {
        return get(value, &hikyaku::clsSendEmail::get_Security);
    }
    HRESULT STDMETHODCALLTYPE put_UserName(BSTR value) override {
        return put(value, &hikyaku::clsSendEmail::put_UserName);
    }
    HRESULT STDMETHODCALLTYPE get_UserName(BSTR* value) override {
        return get(value, &hikyaku::clsSendEmail::get_UserName);
    }
    HRESULT STDMETHODCALLTYPE put_Password(BSTR value) override {
        return put(value, &hikyaku::clsSendEmail::put_Password);
    }
    HRESULT STDMETHODCALLTYPE get_Password(BSTR* value) override {
        return get(value, &hikyaku::clsSendEmail::get_Password);
    }
    HRESULT STDMETHODCALLTYPE put_CAFile(BSTR value) override {
        return put(value, &hikyaku::clsSendEmail::put_CAFile);
    }
    HRESULT STDMETHODCALLTYPE get_CAFile(BSTR* value) override {
        return get(value, &hikyaku::clsSendEmail::get_CAFile);
    }
    HRESULT STDMETHODCALLTYPE put_Charset(BSTR value) override {
        return put(value, &hikyaku::clsSendEmail::put_Charset);
    }
    HRESULT STDMETHODCALLTYPE get_Charset(BSTR* value) override {
        return get(value, &hikyaku::clsSendEmail::get_Charset);
    }

  private:
    using Setter = void (hikyaku::clsSendEmail::*)(std::u16string);
    using Getter = std::u16string (hikyaku::clsSendEmail::*)() const;

    HRESULT put(BSTR value, Setter setter) {
        try {
            (impl_.*setter)(textOf(value));
            return S_OK;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
    }
    HRESULT get(BSTR* value, Getter getter) {
        if (!value) return E_POINTER;
        *value = nullptr;
        try {
            *value = bstrOf((impl_.*getter)());
            return *value ? S_OK : E_OUTOFMEMORY;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
    }

    HRESULT ensureTypeInfo() {
        if (tableInfo_) return S_OK;
        return loadTypeInfo(&dispatchInfo_, &tableInfo_);
    }

    std::atomic<ULONG> references_{1};
    hikyaku::clsSendEmail impl_;
    ITypeInfo* dispatchInfo_ = nullptr;
    ITypeInfo* tableInfo_ = nullptr;
};

class ClassFactory final : public IClassFactory {
  public:
    ClassFactory() { ++liveObjects; }
    ~ClassFactory() { --liveObjects; }
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        SendEmailObject* made = nullptr;
        try {
            made = new SendEmailObject();
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        const HRESULT hr = made->QueryInterface(riid, object);
        made->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock)
            ++serverLocks;
        else
            --serverLocks;
        return S_OK;
    }

  private:
    std::atomic<ULONG> references_{1};
};

}  // namespace

HRESULT getClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_clsSendEmail)) return CLASS_E_CLASSNOTAVAILABLE;
    ClassFactory* factory = new (std::nothrow) ClassFactory();
    if (!factory) return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(riid, object);
    factory->Release();
    return hr;
}

bool canUnload() { return liveObjects == 0 && serverLocks == 0; }

std::wstring modulePath() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&modulePath), &self))
        return {};
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

}  // namespace hikyaku::com
