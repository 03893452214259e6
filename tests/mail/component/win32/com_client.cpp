// SPDX-License-Identifier: MIT
// A Windows client of Hikyaku.dll, as a C++ program would use it: it finds the class
// by its program identifier, creates it with CoCreateInstance by its class identifier
// and calls it through the interface table (or, with "dispatch", by name through
// IDispatch, as a script does).
//
//   com_client table|dispatch IN OUT   IN: the twelve arguments of SendEmail, then
//                                      Security, UserName, Password, CAFile (a field
//                                      "<null>" is passed as a null BSTR); OUT: the
//                                      outcome, then the four properties read back
//   com_client dispatch-errors         what IDispatch answers to bad calls
//   com_client unload                  DllCanUnloadNow while objects and locks live
//   com_client elevated                whether this process is elevated
//   com_client limited COMMAND-LINE    runs a program with this user's limited (not
//                                      elevated) token, as a user without UAC elevation
//   com_client version DLL OUT         ProductName, FileDescription, FileVersion of DLL
// Files are UTF-16LE, fields separated by U+001F. Progress goes to standard output.

// windows.h first: the OLE headers build on its types.
// clang-format off
#include <windows.h>
#include <oleauto.h>
// clang-format on

#include <cstdio>
#include <string>
#include <vector>

#include "hikyaku_h.h"

namespace {

// One UTF-16 unit, as wchar_t has 16 bits on Windows, so it can be written to the files as it is.
constexpr wchar_t Separator = L'\x1f';

// Gives one field more than there are separators: "a", separator, separator, "b" yields "a", ""
// and "b". An empty file yields one empty field. A file that cannot be opened yields none, which
// wmain then reports as a wrong count.
std::vector<std::wstring> readFields(const wchar_t* path) {
    std::vector<std::wstring> fields;
    FILE* file = _wfopen(path, L"rb");
    if (!file) return fields;
    std::wstring text;
    wchar_t unit;
    while (std::fread(&unit, sizeof unit, 1, file) == 1) text += unit;
    std::fclose(file);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(Separator, start);
        // For the last field end is npos, so the length is far too large and substr cuts it at the
        // end of the text.
        fields.push_back(text.substr(start, end - start));
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    return fields;
}

// The inverse of readFields: separators stand between fields, with none after the last, which
// would read back as an extra empty field.
bool writeFields(const wchar_t* path, const std::vector<std::wstring>& fields) {
    FILE* file = _wfopen(path, L"wb");
    if (!file) return false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) std::fwrite(&Separator, sizeof Separator, 1, file);
        std::fwrite(fields[i].data(), sizeof(wchar_t), fields[i].size(), file);
    }
    // fclose writes out what is still buffered, so a failure at that late point also counts as a
    // failed write.
    return std::fclose(file) == 0;
}

// Takes the length from the BSTR itself and not from a terminator, so embedded null characters
// survive. A null BSTR and an empty one both come back as an empty text.
std::wstring textOf(BSTR value) {
    return value ? std::wstring(value, SysStringLen(value)) : std::wstring();
}

// Owns the BSTRs of one call.
struct Bstrs {
    // Keeps null and empty apart: "<null>" becomes a null pointer, while an empty field becomes an
    // allocated BSTR of length 0.
    explicit Bstrs(const std::vector<std::wstring>& texts) {
        for (const std::wstring& text : texts)
            values.push_back(text == L"<null>"
                                 ? nullptr
                                 : SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
    }
    // Frees the null entries too, which SysFreeString accepts. The calls only borrow these texts,
    // so a Bstrs must live until the last call that uses them.
    ~Bstrs() {
        for (BSTR value : values) SysFreeString(value);
    }
    std::vector<BSTR> values;
};

void say(const char* what, HRESULT hr) {
    std::printf("%s 0x%08lx\n", what, static_cast<unsigned long>(hr));
}

// Returns a pointer to the DLL's DllCanUnloadNow, or null if the DLL is not loaded in this
// process. GetModuleHandleW adds no reference, so asking does not itself keep the DLL loaded.
HRESULT(STDAPICALLTYPE* canUnloadNow())() {
    HMODULE dll = GetModuleHandleW(L"Hikyaku.dll");
    return dll ? reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
                     reinterpret_cast<void*>(GetProcAddress(dll, "DllCanUnloadNow")))
               : nullptr;
}

// Needs COM initialised on this thread. The caller owns the one reference returned. The program
// identifier is looked up and compared for the report only: creation uses the compiled-in class
// identifier, so it is tried even when the lookup fails.
_clsSendEmail* create() {
    CLSID named{};
    HRESULT hr = CLSIDFromProgID(L"Hikyaku.clsSendEmail", &named);
    say("CLSIDFromProgID", hr);
    if (SUCCEEDED(hr))
        std::printf("ProgID names the class: %s\n",
                    IsEqualCLSID(named, CLSID_clsSendEmail) ? "yes" : "no");
    _clsSendEmail* object = nullptr;
    hr = CoCreateInstance(CLSID_clsSendEmail, nullptr, CLSCTX_INPROC_SERVER, IID__clsSendEmail,
                          reinterpret_cast<void**>(&object));
    say("CoCreateInstance", hr);
    return SUCCEEDED(hr) ? object : nullptr;
}

// Expects 17 fields: 0 to 11 are the arguments of SendEmail, 12 to 16 the properties, which are
// put first so that the call can see them. Failed calls are printed but do not change the result;
// only a failed creation returns 1.
int callThroughTable(const std::vector<std::wstring>& in, std::vector<std::wstring>& out) {
    _clsSendEmail* object = create();
    if (!object) return 1;
    Bstrs a(in);
    say("put_Security", object->put_Security(a.values[12]));
    say("put_UserName", object->put_UserName(a.values[13]));
    say("put_Password", object->put_Password(a.values[14]));
    say("put_CAFile", object->put_CAFile(a.values[15]));
    say("put_Charset", object->put_Charset(a.values[16]));
    // Stays in the output if SendEmail never writes an outcome, so that case can be told from an
    // outcome of 0.
    LONG outcome = -12345;
    const HRESULT hr = object->SendEmail(
        a.values[0], a.values[1], a.values[2], a.values[3], a.values[4], a.values[5], a.values[6],
        a.values[7], a.values[8], a.values[9], a.values[10], a.values[11], &outcome);
    say("SendEmail", hr);
    std::printf("outcome %ld\n", static_cast<long>(outcome));
    out.push_back(std::to_wstring(outcome));
    // Pointers to members, in the order the properties were put above. The order is also that of
    // the fields in the output file, after the outcome.
    HRESULT(STDMETHODCALLTYPE _clsSendEmail::*getters[])
    (BSTR*) = {&_clsSendEmail::get_Security, &_clsSendEmail::get_UserName,
               &_clsSendEmail::get_Password, &_clsSendEmail::get_CAFile,
               &_clsSendEmail::get_Charset};
    for (auto getter : getters) {
        // Each getter hands over a BSTR that the caller must free, once textOf has copied it.
        BSTR value = nullptr;
        say("get", (object->*getter)(&value));
        out.push_back(textOf(value));
        SysFreeString(value);
    }
    // The export is looked up while the object still holds the DLL. It is called again after
    // Release, which works because nothing in between asks COM to unload unused libraries.
    auto canUnload = canUnloadNow();
    if (canUnload) say("DllCanUnloadNow with the object alive", canUnload());
    object->Release();
    if (canUnload) say("DllCanUnloadNow after release", canUnload());
    return 0;
}

// On failure it prints the error and returns DISPID_UNKNOWN. The callers pass that on to Invoke,
// so an unknown name shows up twice in the output: here and as the result of Invoke.
DISPID dispidOf(IDispatch* object, const wchar_t* name) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    const HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) say("GetIDsOfNames", hr);
    return id;
}

// The VARIANT only borrows the BSTR, which belongs to the caller's Bstrs. It is therefore not
// cleared here; VariantClear would free the text a second time.
HRESULT putProperty(IDispatch* object, const wchar_t* name, BSTR value) {
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_BSTR;
    argument.bstrVal = value;
    // Automation wants the new value of a property as a named argument with this special id, hence
    // one argument and one name in the parameters below.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&argument, &named, 1, 1};
    return object->Invoke(dispidOf(object, name), IID_NULL, LOCALE_USER_DEFAULT,
                          DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
}

std::wstring getProperty(IDispatch* object, const wchar_t* name) {
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    say("get", object->Invoke(dispidOf(object, name), IID_NULL, LOCALE_USER_DEFAULT,
                              DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr));
    // A failed call leaves the VARIANT empty, so the marker appears in place of a text. The text
    // is copied before VariantClear, because here the VARIANT does own its BSTR.
    std::wstring text = result.vt == VT_BSTR ? textOf(result.bstrVal) : L"<not a text>";
    VariantClear(&result);
    return text;
}

// SendEmail by name with the first `count` texts (arguments go last first).
HRESULT invokeSendEmail(IDispatch* object, BSTR* texts, UINT count, VARIANT* result) {
    // These VARIANTs borrow the caller's texts too, so they go away without being cleared.
    std::vector<VARIANT> arguments(count);
    for (UINT i = 0; i < count; ++i) {
        // With count 12, texts[0] goes to arguments[11] and texts[11] to arguments[0].
        VariantInit(&arguments[count - 1 - i]);
        arguments[count - 1 - i].vt = VT_BSTR;
        arguments[count - 1 - i].bstrVal = texts[i];
    }
    DISPPARAMS params{arguments.data(), nullptr, count, 0};
    UINT argError = 0;
    return object->Invoke(dispidOf(object, L"SendEmail"), IID_NULL, LOCALE_USER_DEFAULT,
                          DISPATCH_METHOD, &params, result, nullptr, &argError);
}

// The same steps as callThroughTable, with the same field order in and out, so the two output
// files can be compared field by field.
int callThroughDispatch(const std::vector<std::wstring>& in, std::vector<std::wstring>& out) {
    _clsSendEmail* typed = create();
    if (!typed) return 1;
    IDispatch* object = nullptr;
    say("QueryInterface(IDispatch)",
        typed->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object)));
    // The reference gained from QueryInterface keeps the object alive from here on. If there was
    // none, this release ends the object before the early return.
    typed->Release();
    if (!object) return 1;
    Bstrs a(in);
    say("put Security", putProperty(object, L"Security", a.values[12]));
    say("put UserName", putProperty(object, L"UserName", a.values[13]));
    say("put Password", putProperty(object, L"Password", a.values[14]));
    say("put CAFile", putProperty(object, L"CAFile", a.values[15]));
    say("put Charset", putProperty(object, L"Charset", a.values[16]));
    VARIANT result;
    VariantInit(&result);
    say("Invoke SendEmail", invokeSendEmail(object, a.values.data(), 12, &result));
    // Any type other than VT_I4, including the empty result of a failed call, is reported as the
    // same placeholder that callThroughTable starts from.
    const long outcome = result.vt == VT_I4 ? result.lVal : -12345;
    std::printf("outcome %ld (VARIANT type %d)\n", outcome, result.vt);
    out.push_back(std::to_wstring(outcome));
    for (const wchar_t* name : {L"Security", L"UserName", L"Password", L"CAFile", L"Charset"})
        out.push_back(getProperty(object, name));
    object->Release();
    return 0;
}

// Prints each answer and judges none: the result is 0 even if calls fail, as some are meant to.
// Only a missing object gives 1.
int dispatchErrors() {
    _clsSendEmail* typed = create();
    if (!typed) return 1;
    IDispatch* object = nullptr;
    typed->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object));
    typed->Release();
    if (!object) return 1;
    UINT count = 0;
    say("GetTypeInfoCount", object->GetTypeInfoCount(&count));
    std::printf("type infos %u\n", count);
    ITypeInfo* info = nullptr;
    say("GetTypeInfo", object->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info));
    if (info) {
        BSTR name = nullptr;
        // MEMBERID_NIL asks for the name of the type itself and not of a member; the null pointers
        // skip the other texts.
        info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
        std::printf("type info names %ls\n", name ? name : L"(none)");
        SysFreeString(name);
        info->Release();
    }
    DISPID id = 0;
    LPOLESTR unknown[] = {const_cast<LPOLESTR>(L"SendMail")};
    say("unknown name", object->GetIDsOfNames(IID_NULL, unknown, 1, LOCALE_USER_DEFAULT, &id));
    // Differs from SendEmail in case only. The dispid printed below comes from this second lookup,
    // which shares id with the first.
    LPOLESTR otherCase[] = {const_cast<LPOLESTR>(L"sendemail")};
    say("name in other case",
        object->GetIDsOfNames(IID_NULL, otherCase, 1, LOCALE_USER_DEFAULT, &id));
    std::printf("dispid %ld\n", static_cast<long>(id));
    // Twelve texts exist but eleven are passed, so the call lacks its last argument.
    Bstrs texts(std::vector<std::wstring>(12, L"x"));
    VARIANT result;
    VariantInit(&result);
    say("eleven arguments", invokeSendEmail(object, texts.values.data(), 11, &result));
    VariantClear(&result);
    object->Release();
    return 0;
}

// Takes and gives back the class object, an object and a server lock step by step, so that each
// report shows what the remaining holds do to DllCanUnloadNow. The order of the releases is the
// test.
int unload() {
    // Looks the export up anew each time and prints nothing if the DLL is no longer loaded.
    auto report = [](const char* when) {
        auto canUnload = canUnloadNow();
        if (canUnload) say(when, canUnload());
    };
    IClassFactory* factory = nullptr;
    say("CoGetClassObject",
        CoGetClassObject(CLSID_clsSendEmail, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                         reinterpret_cast<void**>(&factory)));
    if (!factory) return 1;
    report("DllCanUnloadNow with the class object held");
    _clsSendEmail* object = nullptr;
    say("CreateInstance",
        factory->CreateInstance(nullptr, IID__clsSendEmail, reinterpret_cast<void**>(&object)));
    // A non-null outer object asks for aggregation. COM allows only IID_IUnknown in such a
    // request, so the answer concerns the aggregation and not the interface asked for.
    IUnknown* outer = factory;
    IUnknown* aggregated = nullptr;
    say("CreateInstance aggregated",
        factory->CreateInstance(outer, IID_IUnknown, reinterpret_cast<void**>(&aggregated)));
    // Must come before the class object is released, so that there is no moment without a hold.
    say("LockServer(TRUE)", factory->LockServer(TRUE));
    factory->Release();
    report("DllCanUnloadNow with a lock and an object");
    if (object) object->Release();
    report("DllCanUnloadNow with a lock");
    // The first class object is gone, and a lock can only be given back through one, so it is
    // fetched again. The lock counts for the whole server, so it need not be the same pointer that
    // took it.
    CoGetClassObject(CLSID_clsSendEmail, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                     reinterpret_cast<void**>(&factory));
    if (factory) {
        factory->LockServer(FALSE);
        factory->Release();
    }
    report("DllCanUnloadNow with nothing held");
    return 0;
}

// Also false when the token cannot be opened or queried.
bool processIsElevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const BOOL ok = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
    CloseHandle(token);
    return ok && elevation.TokenIsElevated;
}

// Under UAC an elevated administrator's token is linked to a limited one, and the program is
// started with that. Without a linked token the result is 1; otherwise it is the exit status of
// the program.
int runLimited(const wchar_t* commandLine) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return 1;
    TOKEN_LINKED_TOKEN linked{};
    DWORD size = 0;
    const BOOL ok = GetTokenInformation(token, TokenLinkedToken, &linked, sizeof linked, &size);
    CloseHandle(token);
    if (!ok || !linked.LinkedToken) {
        std::printf("no linked token\n");
        return 1;
    }
    // A writable copy, because CreateProcessAsUserW may change the command line in place.
    std::wstring line = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // With no application name the program is taken from the start of the command line. TRUE lets
    // the child inherit this process's inheritable handles.
    const BOOL started =
        CreateProcessAsUserW(linked.LinkedToken, nullptr, line.data(), nullptr, nullptr, TRUE, 0,
                             nullptr, nullptr, &startup, &process);
    CloseHandle(linked.LinkedToken);
    if (!started) {
        std::printf("CreateProcessAsUser failed: %lu\n", GetLastError());
        return 1;
    }
    // Asking for the exit status before the program has ended would give STILL_ACTIVE instead.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::printf("limited program ended %lu\n", status);
    return static_cast<int>(status);
}

// Writes four fields: the three named texts, then the numeric file version. A missing text becomes
// "<missing>", while a missing fixed block leaves the fourth field out.
int version(const wchar_t* dll, const wchar_t* outPath) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(dll, &ignored);
    std::vector<BYTE> data(size);
    // A size of 0 means there is no version data; it is tested first, so the empty buffer is never
    // passed on.
    if (size == 0 || !GetFileVersionInfoW(dll, 0, size, data.data())) {
        std::printf("no version resource\n");
        return 1;
    }
    std::vector<std::wstring> out;
    for (const wchar_t* name : {L"ProductName", L"FileDescription", L"FileVersion"}) {
        // The middle part names one string block of the resource. A DLL that keeps its texts under
        // another block name gives "<missing>" for all three.
        std::wstring key = std::wstring(L"\\StringFileInfo\\041104B0\\") + name;
        void* value = nullptr;
        UINT length = 0;
        out.push_back(VerQueryValueW(data.data(), key.c_str(), &value, &length) && length > 0
                          ? std::wstring(static_cast<const wchar_t*>(value))
                          : std::wstring(L"<missing>"));
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed)
        out.push_back(std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
                      std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
                      std::to_wstring(HIWORD(fixed->dwFileVersionLS)) + L"." +
                      std::to_wstring(LOWORD(fixed->dwFileVersionLS)));
    return writeFields(outPath, out) ? 0 : 1;
}

}  // namespace

// The three modes that need no COM return before it is initialised. With the wrong number of
// arguments, version and limited fall through to the usage text.
int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"elevated") {
        std::printf("elevated %d\n", processIsElevated() ? 1 : 0);
        return 0;
    }
    if (mode == L"version" && argc == 4) return version(argv[2], argv[3]);
    if (mode == L"limited" && argc == 3) return runLimited(argv[2]);

    say("CoInitializeEx", CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    // Stays 2 for wrong usage or a wrong number of fields; the modes set 0 or 1.
    int status = 2;
    if ((mode == L"table" || mode == L"dispatch") && argc == 4) {
        const std::vector<std::wstring> in = readFields(argv[2]);
        // The call functions index up to 16 without checking, so this is the only guard of that
        // range.
        if (in.size() != 17) {
            std::printf("%s: expected 17 fields, got %zu\n", "com_client", in.size());
        } else {
            std::vector<std::wstring> out;
            status = mode == L"table" ? callThroughTable(in, out) : callThroughDispatch(in, out);
            // The output file is written only after a run that returned 0, so an old file may
            // remain after a failure.
            if (status == 0 && !writeFields(argv[3], out)) status = 1;
        }
    } else if (mode == L"dispatch-errors") {
        status = dispatchErrors();
    } else if (mode == L"unload") {
        status = unload();
    } else {
        std::printf(
            "usage: com_client table|dispatch IN OUT | dispatch-errors | unload | "
            "elevated | version DLL OUT\n");
    }
    // The mode functions have released their interface pointers by now, as COM requires. A return
    // added between CoInitializeEx and here would skip this call.
    CoUninitialize();
    std::printf("done %d\n", status);
    return status;
}
