// The stand-in spreadsheet program: see standin_office.hpp.

#include "standin_office.hpp"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/win_text.hpp"
namespace {

using namespace tovimo::standin;

LONG g_live = 0;     // objects and locks that keep the DLL loaded
LONG g_objects = 0;  // automation objects alive
// Run when the last automation object goes, or when none will be made: the
// server program ends then, as Excel does once nobody holds it.
void (*g_served)() = nullptr;

std::wstring variable(const wchar_t* name) {
    wchar_t value[1024];
    const DWORD size = GetEnvironmentVariableW(name, value, 1024);
    return size > 0 && size < 1024 ? std::wstring(value, size) : std::wstring();
}

void log(const std::wstring& line) {
    const std::wstring path = variable(kLogVariable);
    if (path.empty()) return;
    if (FILE* file = _wfopen(path.c_str(), L"ab")) {
        const std::string text = tovimo::win::narrow(line) + "\n";
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

std::wstring shown(const VARIANT& v) {
    switch (v.vt) {
        case VT_BOOL:
            return v.boolVal ? L"True" : L"False";
        case VT_I2:
            return std::to_wstring(v.iVal);
        case VT_I4:
            return std::to_wstring(v.lVal);
        case VT_BSTR:
            return L"\"" + std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) + L"\"";
        case VT_ERROR:
            if (v.scode == DISP_E_PARAMNOTFOUND) return L"missing";
            break;
        default:
            break;
    }
    return L"vt" + std::to_wstring(v.vt);
}

// Whether the program, as WPS, lacks this member: it knows the name but
// cannot run it.
bool lacks(const std::wstring& member) {
    std::wstring listed = L" " + variable(kLacksVariable) + L" ";
    return listed.find(L" " + member + L" ") != std::wstring::npos;
}

// How a member fails when told to: Excel raises its own errors for a file it
// cannot open or print, with a description; a server that died shows as an
// RPC code, one that Windows has a text for and one that it has none for.
HRESULT fail(const std::wstring& member, EXCEPINFO* exception) {
    const wchar_t* description = nullptr;
    if (member == L"Open") description = L"无法找到文件。";
    if (member == L"PrintOut") {
        description =
            L"PrintOut 方法无法完成：找不到打印机。请检查打印机是否已安装并设为默认打印机，"
            L"然后再试一次。";
    }
    if (description == nullptr)
        return member == L"Quit" ? HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE)
                                 : RPC_E_DISCONNECTED;
    if (exception) {
        *exception = EXCEPINFO{};
        exception->scode = static_cast<SCODE>(0x800A03EC);
        exception->bstrSource = SysAllocString(L"Stand-in");
        exception->bstrDescription = SysAllocString(description);
    }
    return DISP_E_EXCEPTION;
}

enum Kind : WORD {
    get = DISPATCH_PROPERTYGET,
    put = DISPATCH_PROPERTYPUT,
    method = DISPATCH_METHOD
};

struct Member {
    const wchar_t* name;
    WORD kinds;
    UINT min_arguments;
    UINT max_arguments;
};

// IDispatch by name only: members are found without regard to case and
// checked for how they are called and with how many arguments, as a real
// automation server does.
// The reference counting and interface lookup every COM object of the
// stand-in shares: one interface besides IUnknown, freed at the last release.
template <class Interface, const IID& kInterfaceId>
class Counted : public Interface {
  public:
    virtual ~Counted() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == kInterfaceId) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = InterlockedDecrement(&refs_);
        if (left == 0) delete this;
        return left;
    }

  private:
    LONG refs_ = 1;
};

class Object : public Counted<IDispatch, IID_IDispatch> {
  public:
    Object(const wchar_t* kind, std::vector<Member> members)
        : kind_(kind), members_(std::move(members)) {
        InterlockedIncrement(&g_live);
        InterlockedIncrement(&g_objects);
    }
    virtual ~Object() {
        log(L"release " + kind_);
        InterlockedDecrement(&g_live);
        if (InterlockedDecrement(&g_objects) == 0 && g_served) g_served();
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            for (std::size_t m = 0; m < members_.size(); ++m) {
                if (i == 0 && _wcsicmp(names[i], members_[m].name) == 0) {
                    ids[i] = static_cast<DISPID>(m + 1);
                }
            }
            if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT*) override {
        if (id < 1 || static_cast<std::size_t>(id) > members_.size()) return DISP_E_MEMBERNOTFOUND;
        const Member& member = members_[static_cast<std::size_t>(id) - 1];
        // A method without arguments may be called as a property get, as
        // VBScript does; everything else must be called as declared.
        WORD kind = flags & (get | put | method);
        if (kind == (get | method)) kind = (member.kinds & method) ? method : get;
        if (!(member.kinds & kind)) return DISP_E_MEMBERNOTFOUND;
        const UINT named = parameters->cNamedArgs;
        if (kind == put && (named != 1 || parameters->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)) {
            return DISP_E_PARAMNOTOPTIONAL;
        }
        if (kind != put && named != 0) return DISP_E_NONAMEDARGS;
        const UINT given = parameters->cArgs - (kind == put ? 1 : 0);
        if (given < member.min_arguments || given > member.max_arguments)
            return DISP_E_BADPARAMCOUNT;

        // The arguments in their written order (IDispatch passes them last first).
        std::vector<VARIANT> arguments(parameters->rgvarg, parameters->rgvarg + parameters->cArgs);
        std::reverse(arguments.begin(), arguments.end());

        std::wstring line = kind_ + L"." + member.name;
        if (kind == put) {
            line += L" = " + shown(arguments.back());
        } else if (kind == method) {
            line += L"(";
            for (std::size_t i = 0; i < arguments.size(); ++i) {
                line += (i ? L", " : L"") + shown(arguments[i]);
            }
            line += L")";
        }
        log(line);

        if (lacks(member.name)) return DISP_E_MEMBERNOTFOUND;
        const std::wstring fail_at = variable(kFailVariable);
        if (fail_at == member.name) return fail(member.name, exception);
        // A program that never answers, as behind a dialog nobody sees.
        if (fail_at == std::wstring(L"hang ") + member.name) {
            for (;;) Sleep(INFINITE);
        }
        if (result) VariantInit(result);
        return act(member.name, kind, arguments, result);
    }

  protected:
    virtual HRESULT act(const std::wstring& member, WORD kind,
                        const std::vector<VARIANT>& arguments, VARIANT* result) = 0;

    static HRESULT give(IDispatch* object, VARIANT* result) {
        if (!result) {
            object->Release();
            return S_OK;
        }
        result->vt = VT_DISPATCH;
        result->pdispVal = object;
        return S_OK;
    }

  private:
    std::wstring kind_;
    std::vector<Member> members_;
};

class Workbook final : public Object {
  public:
    Workbook() : Object(L"Workbook", {{L"PrintOut", method, 0, 8}, {L"Close", method, 0, 3}}) {}

  private:
    HRESULT act(const std::wstring&, WORD, const std::vector<VARIANT>&, VARIANT*) override {
        return S_OK;
    }
};

class Workbooks final : public Object {
  public:
    Workbooks() : Object(L"Workbooks", {{L"Open", method, 1, 15}, {L"Count", get, 0, 0}}) {}

  private:
    HRESULT act(const std::wstring& member, WORD, const std::vector<VARIANT>& arguments,
                VARIANT* result) override {
        if (member == L"Count") {
            if (result) {
                result->vt = VT_I4;
                result->lVal = _wtol(variable(kOpenVariable).c_str());
            }
            return S_OK;
        }
        if (arguments[0].vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
        return give(new Workbook, result);
    }
};

class Application final : public Object {
  public:
    explicit Application(const std::wstring& prog_id)
        : Object(L"Application", {{L"Visible", get | put, 0, 0},
                                  {L"DisplayAlerts", get | put, 0, 0},
                                  {L"Workbooks", get, 0, 0},
                                  {L"Hwnd", get, 0, 0},
                                  {L"Quit", method, 0, 0}}) {
        log(L"create " + prog_id);
    }

    ~Application() override {
        if (window_) DestroyWindow(window_);
    }

  private:
    // The program's main window, as Excel has one even while hidden.
    HWND window() {
        if (!window_) {
            window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      nullptr, nullptr);
        }
        return window_;
    }

    HRESULT act(const std::wstring& member, WORD kind, const std::vector<VARIANT>& arguments,
                VARIANT* result) override {
        if (member == L"Workbooks") return give(new Workbooks, result);
        if (member == L"Hwnd") {
            if (result) {
                result->vt = VT_I4;
                result->lVal = static_cast<LONG>(reinterpret_cast<LONG_PTR>(window()));
            }
            return S_OK;
        }
        if (kind == put) {  // Visible and DisplayAlerts take a Boolean
            VARIANT given = arguments.back();
            VARIANT value;
            VariantInit(&value);
            if (FAILED(VariantChangeType(&value, &given, 0, VT_BOOL))) return DISP_E_TYPEMISMATCH;
        } else if (kind == get && result) {
            result->vt = VT_BOOL;
            result->boolVal = VARIANT_FALSE;
        }
        return S_OK;
    }

    HWND window_ = nullptr;
};

class Factory final : public Counted<IClassFactory, IID_IClassFactory> {
  public:
    explicit Factory(const wchar_t* prog_id) : prog_id_(prog_id) { InterlockedIncrement(&g_live); }
    ~Factory() { InterlockedDecrement(&g_live); }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // A program that is installed but will not start: every one, or the
        // one named.
        const std::wstring fail = variable(kFailVariable);
        if (fail == L"create" || fail == std::wstring(L"create ") + prog_id_) {
            if (g_served) g_served();
            return CO_E_SERVER_EXEC_FAILURE;
        }
        auto* application = new Application(prog_id_);
        const HRESULT hr = application->QueryInterface(iid, out);
        application->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock) {
            InterlockedIncrement(&g_live);
        } else {
            InterlockedDecrement(&g_live);
        }
        return S_OK;
    }

  private:
    const wchar_t* prog_id_;
};

}  // namespace

#ifdef TOVIMO_STANDIN_SERVER

// The same objects out of process, as Excel and WPS run: COM starts this
// program as "standin_office_server.exe <identifier> -Embedding"; it serves one
// application and ends when that is released. It notes its process id in the
// file kPidsVariable names, so that a test can see it end.
namespace {

DWORD g_main_thread = 0;

// Asked from within a client's call: the answer to that call, and the
// client's release of what it holds, still have to go out. Serving goes on
// a moment longer, then ends.
constexpr UINT kEndSoon = WM_APP + 1;
void end_serving() { PostThreadMessageW(g_main_thread, kEndSoon, 0, 0); }
void CALLBACK end_now(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); }

void note_process_id() {
    const std::wstring path = variable(kPidsVariable);
    if (path.empty()) return;
    if (FILE* file = _wfopen(path.c_str(), L"ab")) {
        std::fprintf(file, "%lu\n", GetCurrentProcessId());
        std::fclose(file);
    }
}

}  // namespace

// The user's own program, opened by hand: its application stands in the
// running object table until the test sets the stop event.
int run_as_users_program(const Identity& served) {
    const HANDLE stop = OpenEventW(SYNCHRONIZE, FALSE, variable(kStopVariable).c_str());
    if (!stop) return 3;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    auto* application = new Application(served.prog_id);
    DWORD cookie = 0;
    const HRESULT hr =
        RegisterActiveObject(application, served.clsid, ACTIVEOBJECT_STRONG, &cookie);
    if (SUCCEEDED(hr)) {
        for (;;) {
            const DWORD woken = MsgWaitForMultipleObjects(1, &stop, FALSE, INFINITE, QS_ALLINPUT);
            if (woken == WAIT_OBJECT_0) break;
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        RevokeActiveObject(cookie, nullptr);
    }
    g_served = nullptr;
    application->Release();
    CoUninitialize();
    CloseHandle(stop);
    return SUCCEEDED(hr) ? 0 : 1;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    const Identity* served = nullptr;
    for (const Identity& identity : kIdentities) {
        if (count > 1 && _wcsicmp(arguments[1], identity.prog_id) == 0) served = &identity;
    }
    const bool running = count > 2 && _wcsicmp(arguments[2], kRunningArgument) == 0;
    LocalFree(arguments);
    if (!served) return 2;

    note_process_id();
    if (running) return run_as_users_program(*served);
    g_main_thread = GetCurrentThreadId();
    g_served = end_serving;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    auto* factory = new Factory(served->prog_id);
    DWORD cookie = 0;
    const HRESULT hr = CoRegisterClassObject(served->clsid, factory, CLSCTX_LOCAL_SERVER,
                                             REGCLS_SINGLEUSE, &cookie);
    factory->Release();
    if (SUCCEEDED(hr)) {
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (message.hwnd == nullptr && message.message == kEndSoon) {
                SetTimer(nullptr, 0, 500, end_now);
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // Ended as a real server ends once its clients have gone: without an
    // orderly CoRevokeClassObject and CoUninitialize, in which Wine may hang
    // (RpcServerUnregisterIf) waiting for a call no message loop serves.
    ExitProcess(SUCCEEDED(hr) ? 0 : 1);
}

#else

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    *out = nullptr;
    for (const Identity& identity : kIdentities) {
        if (clsid == identity.clsid) {
            auto* factory = new Factory(identity.prog_id);
            const HRESULT hr = factory->QueryInterface(iid, out);
            factory->Release();
            return hr;
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return g_live == 0 ? S_OK : S_FALSE;
}

#endif
