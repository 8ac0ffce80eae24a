#include "platform/win/com_printer.hpp"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/gdi_printer.hpp"
#include "platform/win/win_text.hpp"
#include "worksheet/text_fit.hpp"

namespace tovimo {

namespace {

// A spreadsheet program as COM knows it, and as a teacher knows it.
struct Program {
    const wchar_t* prog_id;
    std::string_view shown;  // the program's name on screen
    std::string_view suite;  // what to install again
};

// Excel first; WPS registers its spreadsheet under the other two.
constexpr std::array<Program, 3> kPrograms = {{
    {L"Excel.Application", "Excel", "Office"},
    {L"KET.Application", "WPS 表格", "WPS"},
    {L"ET.Application", "WPS 表格", "WPS"},
}};

// Two lines: t1 holds three, the first the line of the saved file.
constexpr std::string_view kNothingInstalled =
    "这台电脑上找不到 WPS 或 Office 的表格程序\n"
    "请安装 WPS 或 Office 后再点打印，或到 C:\\数学题 打开上面这个文件，手动打印";

// Registered, but with no program for Windows to start, and not running.
std::string incomplete(const Program& program) {
    const std::string shown(program.shown);
    return "找到了 " + shown + "，但它装得不完整，Windows 无法启动它\n请先打开 " + shown +
           "，再点打印；或重新安装 " + std::string(program.suite);
}

// What the print turns off on an instance of its own, and how the step is
// named when the program stops answering there.
struct Setting {
    const wchar_t* name;
    std::string_view verb;
    std::string_view what;
};
constexpr std::array<Setting, 2> kSettings = {{
    {L"Visible", "无法隐藏", "的窗口"},
    {L"DisplayAlerts", "无法关闭", "的提示框"},
}};

// Codes that say the name or class is not (fully) registered, as opposed to
// a program that is registered but failed to start.
constexpr std::array<HRESULT, 5> kNotRegistered = {
    CO_E_CLASSSTRING, REGDB_E_CLASSNOTREG, REGDB_E_KEYMISSING, REGDB_E_READREGDB, CO_E_APPNOTFOUND};

bool not_registered(HRESULT hr) {
    return std::find(kNotRegistered.begin(), kNotRegistered.end(), hr) != kNotRegistered.end();
}

// t1 is 90 columns wide; the longest prefix daying puts before a message is
// "打印后清理失败：" (16 columns), so a message this wide still fits one line.
constexpr int kMessageColumns = 74;

// One line of text: line breaks become blanks, and the blanks and full stop
// at the end go, since the text stands inside brackets.
std::string one_line(std::wstring text) {
    for (auto& c : text) {
        if (c == L'\r' || c == L'\n' || c == L'\t') c = L' ';
    }
    while (!text.empty() && (text.back() == L' ' || text.back() == L'.' || text.back() == L'。')) {
        text.pop_back();
    }
    std::size_t start = text.find_first_not_of(L' ');
    return start == std::wstring::npos ? std::string{} : win::narrow(text.substr(start));
}

// What Windows says about this code, in the user's language, or nothing.
std::string system_text(HRESULT hr) { return win::system_text(static_cast<unsigned long>(hr)); }

std::string hex(HRESULT hr) {
    char out[16];
    std::snprintf(out, sizeof out, "0x%08lX", static_cast<unsigned long>(hr));
    return out;
}

// Width on screen in a fixed-width font: Chinese and full-width characters
// take two columns. Calls `seen(end, columns so far)` after each character.
template <typename Seen>
int columns_of(const std::string& text, Seen seen) {
    int width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i = std::min(i + length, text.size());
        width += c < 0x1100 ? 1 : 2;
        seen(i, width);
    }
    return width;
}

int columns_of(const std::string& text) {
    return columns_of(text, [](std::size_t, int) {});
}

// The UTF-8 text cut to at most `columns`, ending in "…" where it was cut.
std::string fit_columns(const std::string& text, int columns) {
    constexpr int kEllipsis = 2;
    std::size_t end = 0;
    const int width = columns_of(text, [&](std::size_t after, int so_far) {
        if (so_far + kEllipsis <= columns) end = after;
    });
    return width <= columns ? text : text.substr(0, end) + "…";
}

// Shared by the apartment's thread and the caller waiting on it: the process
// to end when a step takes too long, and whether that happened.
struct Watch {
    std::atomic<DWORD> process{0};   // our instance's process, where known
    std::atomic<bool> ended{false};  // ended because a step took too long
    long long seconds = 0;           // the limit, for the message
};
thread_local Watch* t_watch = nullptr;

// A failed COM call: its code and, where known, what it means.
struct Failure {
    HRESULT hr;
    std::string text;
};

Failure failure_of(HRESULT hr) { return {hr, system_text(hr)}; }

// "what（0x80070002：text）", cut in the text so the whole fits one t1 line.
Status failed(const std::string& what, const Failure& failure) {
    const std::string head = what + "（" + hex(failure.hr);
    if (failure.text.empty()) return Status::failure(head + "）");
    const int room = kMessageColumns - columns_of(head + "：）");
    return Status::failure(head + "：" + fit_columns(failure.text, room) + "）");
}

struct Releaser {
    void operator()(IUnknown* object) const { object->Release(); }
};
using Dispatch = std::unique_ptr<IDispatch, Releaser>;

// A VARIANT that clears itself.
struct Variant {
    VARIANT value;
    Variant() { VariantInit(&value); }
    ~Variant() { VariantClear(&value); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
};

VARIANT boolean(bool on) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// Calls `name` on `object` by late binding, the arguments in their written
// order. `kind` is DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT.
std::optional<Failure> call(IDispatch* object, const wchar_t* name, WORD kind,
                            std::initializer_list<VARIANT> arguments, VARIANT* result = nullptr) {
    DISPID id = DISPID_UNKNOWN;
    auto* names = const_cast<LPOLESTR>(name);
    HRESULT hr = object->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return failure_of(hr);

    // IDispatch takes the arguments last first.
    std::vector<VARIANTARG> reversed(arguments.begin(), arguments.end());
    std::reverse(reversed.begin(), reversed.end());
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{reversed.data(), kind == DISPATCH_PROPERTYPUT ? &put : nullptr,
                          static_cast<UINT>(reversed.size()),
                          kind == DISPATCH_PROPERTYPUT ? 1u : 0u};
    EXCEPINFO exception{};
    UINT bad_argument = 0;
    hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters, result, &exception,
                        &bad_argument);
    if (SUCCEEDED(hr)) return std::nullopt;
    if (t_watch && t_watch->ended) {
        return Failure{HRESULT_FROM_WIN32(ERROR_TIMEOUT),
                       std::to_string(t_watch->seconds) + " 秒内没有响应"};
    }
    if (hr != DISP_E_EXCEPTION) return failure_of(hr);

    // The program raised an error of its own: its code and its description.
    if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
    Failure failure{exception.scode != 0 ? exception.scode : hr, {}};
    if (exception.bstrDescription) {
        failure.text = one_line(
            std::wstring(exception.bstrDescription, SysStringLen(exception.bstrDescription)));
    }
    if (failure.text.empty()) failure.text = system_text(failure.hr);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    return failure;
}

// The object a call returned, or nothing when it returned none.
Dispatch take_object(Variant& result) {
    if (result.value.vt != VT_DISPATCH || result.value.pdispVal == nullptr) return nullptr;
    IDispatch* object = result.value.pdispVal;
    result.value.vt = VT_EMPTY;  // ownership moves to the Dispatch
    return Dispatch(object);
}

// How many workbooks the application holds; 0 where it cannot say.
long open_workbooks(IDispatch* application) {
    Variant books;
    if (call(application, L"Workbooks", DISPATCH_PROPERTYGET, {}, &books.value)) return 0;
    const Dispatch workbooks = take_object(books);
    Variant count;
    if (!workbooks || call(workbooks.get(), L"Count", DISPATCH_PROPERTYGET, {}, &count.value) ||
        VariantChangeType(&count.value, &count.value, 0, VT_I4) != S_OK) {
        return 0;
    }
    return count.value.lVal;
}

// The process of the application, known by its main window, where that lies
// in another process; 0 where it cannot be told.
DWORD process_of(IDispatch* application) {
    Variant window;
    if (call(application, L"Hwnd", DISPATCH_PROPERTYGET, {}, &window.value) ||
        VariantChangeType(&window.value, &window.value, 0, VT_I4) != S_OK) {
        return 0;
    }
    DWORD process = 0;
    const auto handle = reinterpret_cast<HWND>(static_cast<LONG_PTR>(window.value.lVal));
    if (GetWindowThreadProcessId(handle, &process) == 0) return 0;
    return process == GetCurrentProcessId() ? 0 : process;
}

// The classes `name` is registered for in the user's and then the machine's
// Software\Classes, each also through CurVer, its versioned name. COM itself
// may not find them: a name registered for the user only where it looks in
// the machine's classes, a name that holds only CurVer. (Names are shared by
// the 32-bit and 64-bit views of the registry; only classes are split.)
std::vector<CLSID> registered_classes(const std::wstring& name) {
    auto read = [](HKEY root, const std::wstring& key) -> std::wstring {
        wchar_t text[256];
        DWORD size = sizeof text;
        if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text, &size) !=
            ERROR_SUCCESS) {
            return {};
        }
        return text;
    };
    std::vector<CLSID> classes;
    auto add = [&](const std::wstring& text) {
        CLSID clsid;
        if (text.empty() || FAILED(CLSIDFromString(text.c_str(), &clsid))) return;
        if (std::find(classes.begin(), classes.end(), clsid) == classes.end()) {
            classes.push_back(clsid);
        }
    };
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        const std::wstring key = L"Software\\Classes\\" + name;
        add(read(root, key + L"\\CLSID"));
        if (const std::wstring versioned = read(root, key + L"\\CurVer"); !versioned.empty()) {
            add(read(root, L"Software\\Classes\\" + versioned + L"\\CLSID"));
        }
    }
    return classes;
}

// The application of this class that is running, as it stands in the
// running object table; nothing where none runs.
Dispatch running_application(const CLSID& clsid) {
    IUnknown* running = nullptr;
    if (FAILED(GetActiveObject(clsid, nullptr, &running)) || !running) return nullptr;
    IDispatch* application = nullptr;
    const HRESULT hr =
        running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&application));
    running->Release();
    return SUCCEEDED(hr) ? Dispatch(application) : nullptr;
}

void end_process(DWORD process) {
    if (HANDLE handle = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process)) {
        TerminateProcess(handle, 1);
        WaitForSingleObject(handle, 10000);
        CloseHandle(handle);
    }
}

}  // namespace

// A thread with a COM apartment of its own that runs the steps posted to it,
// one at a time, while the caller waits for each result. Between steps it
// dispatches window messages, as a single-threaded apartment must.
//
// A step that does not end within the limit (a dialog nobody sees, a printer
// driver that hangs) is ended from the caller's side: the instance we started
// is stopped, which makes the call waiting on it fail, so printing always ends.
class ComPrinter::Apartment {
  public:
    explicit Apartment(std::chrono::milliseconds limit)
        : wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
          limit_(limit),
          thread_([this] { loop(); }) {
        watch_.seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    }

    ~Apartment() {
        run([this] { stopping_ = true; });
        thread_.join();
        CloseHandle(wake_);
    }

    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;

    template <typename Step>
    auto run(Step step) -> decltype(step()) {
        auto task = std::make_shared<std::packaged_task<decltype(step())()>>(std::move(step));
        auto result = task->get_future();
        {
            std::lock_guard lock(mutex_);
            steps_.emplace_back([task] { (*task)(); });
        }
        SetEvent(wake_);
        if (result.wait_for(limit_) == std::future_status::timeout) {
            if (const DWORD process = watch_.process.exchange(0)) {
                watch_.ended = true;
                end_process(process);
            }
        }
        return result.get();
    }

    // The outcome of joining the apartment, as the thread saw it.
    HRESULT joined() const { return joined_; }

  private:
    void loop() {
        joined_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        t_watch = &watch_;
        while (!stopping_) {
            const DWORD woken =
                MsgWaitForMultipleObjectsEx(1, &wake_, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            if (woken == WAIT_OBJECT_0) {
                run_posted();
            } else {
                MSG message;
                while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                }
            }
        }
        if (SUCCEEDED(joined_)) CoUninitialize();
    }

    void run_posted() {
        for (;;) {
            std::function<void()> step;
            {
                std::lock_guard lock(mutex_);
                if (steps_.empty()) return;
                step = std::move(steps_.front());
                steps_.pop_front();
            }
            step();
        }
    }

    HANDLE wake_;
    std::mutex mutex_;
    std::deque<std::function<void()>> steps_;
    std::chrono::milliseconds limit_;
    Watch watch_;
    HRESULT joined_ = E_UNEXPECTED;  // the thread's own
    bool stopping_ = false;          // the thread's own
    std::thread thread_;             // last: starts once the rest is ready
};

// What the steps hold between them; used on the apartment's thread only.
struct ComPrinter::Session {
    Dispatch application;
    Dispatch workbook;
    std::string name;           // the identifier the application was created under
    bool own_instance = false;  // started by us, hidden, and ours to quit

    // An instance that was ended because it hung gets no further calls; its
    // objects go at once.
    bool drop_if_ended() {
        if (!t_watch->ended) return false;
        workbook.reset();
        application.reset();
        own_instance = false;
        return true;
    }

    Status close() {
        if (drop_if_ended() || !workbook) return Status::success();
        // Printing changes nothing worth keeping: close without saving, so
        // no dialog asks.
        const auto failure = call(workbook.get(), L"Close", DISPATCH_METHOD, {boolean(false)});
        workbook.reset();
        return failure ? failed("无法关闭文件", *failure) : Status::success();
    }

    Status quit() {
        if (drop_if_ended() || !application) return Status::success();
        std::optional<Failure> failure;
        if (own_instance) failure = call(application.get(), L"Quit", DISPATCH_METHOD, {});
        application.reset();
        own_instance = false;
        t_watch->process = 0;
        return failure ? failed("无法退出 " + name, *failure) : Status::success();
    }
};

ComPrinter::ComPrinter(std::chrono::milliseconds step_limit, PagesPrinter fallback)
    : fallback_(fallback ? std::move(fallback) : PagesPrinter(print_pages_gdi)),
      session_(std::make_unique<Session>()),
      apartment_(std::make_unique<Apartment>(step_limit)) {}

PrintOutcome ComPrinter::print(const PrintJob& job) {
    // The first failure is the one shown; the tidy-up after it still runs so
    // that no instance we started outlives the print.
    PrintOutcome outcome;
    Status started = start_application();
    if (!started) {
        (void)quit();
        return print_without_program(job, started.message() == kNothingInstalled);
    }
    if (Status opened = open_workbook(job.path_stem); !opened) {
        (void)quit();
        return print_without_program(job, false);
    }
    outcome.status = print_out();
    outcome.printed = outcome.status.ok();
    Status closed = close_workbook();
    Status quitted = quit();
    if (!outcome.printed) return outcome;
    outcome.status = !closed.ok() ? closed : quitted;
    outcome.note = "已由 " + shown_ + " 打印";
    return outcome;
}

PrintOutcome ComPrinter::print_without_program(const PrintJob& job, bool none_installed) {
    std::string printer;
    // The document's name in the printer's queue: the workbook's.
    const std::string title(job.path_stem.substr(job.path_stem.find_last_of('/') + 1));
    if (Status status = fallback_(job.pages, title, printer); !status) {
        return {false, std::move(status), {}};
    }
    const std::string why = none_installed ? "找不到 WPS 或 Office" : "WPS 或 Office 没能打印";
    const std::string before = why + "，已由本程序直接打印到打印机 ";
    const int room = static_cast<int>(kStatusColumns) - columns_of(before);
    return {true, Status::success(), before + fit_columns(printer, std::max(room, 16))};
}

ComPrinter::~ComPrinter() {
    apartment_->run([this] {
        session_->close();
        session_->quit();
    });
}

Status ComPrinter::start_application() {
    return apartment_->run([this]() -> Status {
        Session& s = *session_;
        s.close();
        s.quit();
        t_watch->process = 0;
        t_watch->ended = false;
        if (FAILED(apartment_->joined())) {
            return failed("无法使用 COM", failure_of(apartment_->joined()));
        }

        // The first program that is registered and starts, by name.
        std::optional<Status> first_failure;     // a registered program that did not start
        const Program* unstartable = nullptr;    // registered, with nothing to start
        bool users_own = false;                  // the user's running program
        std::vector<const Program*> unresolved;  // names COM did not take
        for (const Program& program : kPrograms) {
            CLSID clsid;
            HRESULT hr = CLSIDFromProgID(program.prog_id, &clsid);
            if (SUCCEEDED(hr)) {
                IDispatch* object = nullptr;
                hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER,
                                      IID_IDispatch, reinterpret_cast<void**>(&object));
                if (SUCCEEDED(hr) && object) {
                    s.application.reset(object);
                    s.name = win::narrow(program.prog_id);
                    shown_ = program.shown;
                    break;
                }
            }
            if (not_registered(hr)) {
                unresolved.push_back(&program);
            } else if (!first_failure) {
                first_failure = failed("无法启动 " + win::narrow(program.prog_id), failure_of(hr));
            }
        }

        // Where no name worked, the classes as the registry holds them, as a
        // program of their own. A class with no program registered to start
        // can still be reached while it runs: the user's own, opened by hand.
        for (const Program* program : unresolved) {
            for (const CLSID& clsid : registered_classes(program->prog_id)) {
                if (s.application) break;
                IDispatch* object = nullptr;
                const HRESULT hr =
                    CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                     reinterpret_cast<void**>(&object));
                if (SUCCEEDED(hr) && object) {
                    s.application.reset(object);
                } else if (not_registered(hr)) {
                    s.application = running_application(clsid);
                    users_own = s.application != nullptr;
                    if (!users_own && !unstartable) unstartable = program;
                } else if (!first_failure) {
                    first_failure =
                        failed("无法启动 " + win::narrow(program->prog_id), failure_of(hr));
                }
                if (s.application) {
                    s.name = win::narrow(program->prog_id);
                    shown_ = program->shown;
                }
            }
        }

        if (!s.application) {
            if (first_failure) return *first_failure;
            if (unstartable) return Status::failure(incomplete(*unstartable));
            return Status::failure(std::string(kNothingInstalled));
        }

        // A new instance holds no workbook. One that does is the user's
        // running program, handed over instead of a new one: hiding it and
        // quitting it with its dialogs off would throw away their unsaved
        // work, so it is left as it is and only our workbook is closed.
        if (users_own || open_workbooks(s.application.get()) > 0) return Status::success();
        s.own_instance = true;
        t_watch->process = process_of(s.application.get());

        // Hidden, and without dialogs, so that nothing waits for a click
        // nobody sees. WPS, also when it answers to "Excel.Application",
        // lacks some of these: the print goes on without them, unless the
        // program stopped answering.
        for (const Setting& setting : kSettings) {
            const auto failure =
                call(s.application.get(), setting.name, DISPATCH_PROPERTYPUT, {boolean(false)});
            if (failure && t_watch->ended) {
                return failed(
                    std::string(setting.verb) + " " + s.name + " " + std::string(setting.what),
                    *failure);
            }
        }
        return Status::success();
    });
}

Status ComPrinter::open_workbook(std::string_view path_stem) {
    std::wstring path = win::widen(std::string(path_stem) + ".xlsx");
    for (auto& c : path) {
        if (c == L'/') c = L'\\';
    }
    return apartment_->run([this, &path]() -> Status {
        Session& s = *session_;
        if (!s.application) return Status::failure("WPS 或 Office 没有启动");
        s.close();

        Variant books;
        if (const auto failure =
                call(s.application.get(), L"Workbooks", DISPATCH_PROPERTYGET, {}, &books.value)) {
            return failed("无法取得 " + s.name + " 的 Workbooks", *failure);
        }
        const Dispatch workbooks = take_object(books);
        if (!workbooks) return Status::failure(s.name + " 没有给出 Workbooks");

        VARIANT file;
        VariantInit(&file);
        file.vt = VT_BSTR;
        file.bstrVal = SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
        Variant opened;
        const auto failure = call(workbooks.get(), L"Open", DISPATCH_METHOD, {file}, &opened.value);
        VariantClear(&file);
        if (failure) return failed("无法打开文件", *failure);
        s.workbook = take_object(opened);
        if (!s.workbook) return Status::failure("无法打开文件（" + s.name + " 没有给出工作簿）");
        return Status::success();
    });
}

Status ComPrinter::print_out() {
    return apartment_->run([this]() -> Status {
        Session& s = *session_;
        if (!s.workbook) return Status::failure("没有打开的文件");
        if (const auto failure = call(s.workbook.get(), L"PrintOut", DISPATCH_METHOD, {})) {
            return failed("无法交给打印机", *failure);
        }
        return Status::success();
    });
}

Status ComPrinter::close_workbook() {
    return apartment_->run([this] { return session_->close(); });
}

Status ComPrinter::quit() {
    return apartment_->run([this] {
        session_->close();
        return session_->quit();
    });
}

}  // namespace tovimo
