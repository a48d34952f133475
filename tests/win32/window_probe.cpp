// Reads what the Windows program shows, from outside it, for the end-to-end
// tests: `window_probe state` prints the main window, its controls, the
// focus, the mouse capture, the default button, any message box it owns and
// what a screen reader reads of the image area as JSON; `window_probe texts`
// finds the font the controls' texts are drawn in from the label's pixels on
// the screen (font handles do not cross processes) and prints it with each
// control's text extent in it; `window_probe other` shows a window of its
// own, active until the probe's standard input ends; `window_probe close`
// closes the program's window; `window_probe described CONTROL` prints
// "ready", then, once the control numbered CONTROL has the keyboard, how
// often the image area told screen readers before that that its description
// changed; `window_probe exposed` has the program's window paint itself anew
// and covers its image area with a window of the probe's and uncovers it, so
// that what the screen shows there next is what the window paints now;
// `window_probe ok` presses the message box's OK button; `window_probe
// version PROGRAM` prints a program file's version and whether it holds the
// icon.
#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <oleacc.h>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// Converts in two passes: the first call only measures, the second fills a string of that size.
// Passing the length explicitly keeps a terminating null out of the result. Empty text returns
// early because WideCharToMultiByte treats a length of 0 as an error.
std::string utf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    std::string out(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                                                 static_cast<int>(text.size()),
                                                                 nullptr, 0, nullptr, nullptr)),
                    '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                        static_cast<int>(out.size()), nullptr, nullptr);
    return out;
}

std::string quoted(const std::string& text) {
    std::string out(1, '"');
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            // The cast below matters where char is signed: the bytes of a non-ASCII character
            // would be negative there, count as less than 0x20 and be escaped one by one.
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

// Asked of the window itself: an edit control keeps its own text.
std::wstring windowText(HWND window) {
    // SendMessageW waits for the other program's reply, so the probe hangs for as long as that
    // program does not handle messages.
    const auto length = static_cast<std::size_t>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
    // The reported length leaves out the terminating null, but WM_GETTEXT counts it in the buffer
    // size, hence the extra character. Its return value leaves the null out again, so the resize
    // trims the text to what was really copied.
    std::wstring text(length + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

// GetClassNameW returns the number of characters copied, or 0 on failure, which gives an empty
// string that matches no class searched for here.
std::wstring classOf(HWND window) {
    wchar_t name[256];
    return std::wstring(name, static_cast<std::size_t>(GetClassNameW(window, name, 256)));
}

// Writes position and size, not two corners: left 10, top 20, right 110, bottom 70 becomes [10,
// 20, 100, 50].
std::string rect(const RECT& r) {
    return "[" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right - r.left) + ", " + std::to_string(r.bottom - r.top) + "]";
}

// A child's place in its parent's client area.
RECT placeIn(HWND parent, HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    // A RECT is laid out as two POINTs, so a count of 2 converts both corners from screen to
    // client coordinates.
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::string taken(BSTR text) {
    const std::string out = text != nullptr ? utf8(text) : std::string();
    SysFreeString(text);
    return out;
}

// The window's client object as a screen reader gets it: name and
// description, null where it has none.
std::string accessible(HWND window) {
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                          __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&object)))) {
        return "null";
    }
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    BSTR description = nullptr;
    const bool named = object->get_accName(self, &name) == S_OK;
    const bool described = object->get_accDescription(self, &description) == S_OK;
    object->Release();
    return "{\"name\": " + (named ? quoted(taken(name)) : "null") +
           ", \"description\": " + (described ? quoted(taken(description)) : "null") + "}";
}

// Carries the wanted class and process into the EnumWindows callback and the match back out; found
// stays null when nothing matched.
struct Search {
    const wchar_t* className;
    DWORD process;
    HWND found;
};

// Returning FALSE stops the enumeration at the first match, TRUE goes on to the next window.
BOOL CALLBACK matchTopLevel(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<Search*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == search.process && classOf(window) == search.className &&
        IsWindowVisible(window)) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

// The program's main window, or a visible window of this class of its process.
HWND findTopLevel(const wchar_t* className) {
    // The form is needed in either case: it is the answer itself or it tells which process to
    // search. Without it the result is null for any class. It is returned even when hidden, so
    // state can report its visibility.
    const HWND form = FindWindowW(L"TForm1", nullptr);
    if (form == nullptr || std::wstring(className) == L"TForm1") {
        return form;
    }
    // Limiting the search to the form's process matters for #32770, the class that dialogs of
    // other programs have too.
    Search search{className, 0, nullptr};
    GetWindowThreadProcessId(form, &search.process);
    // EnumWindows finishes before it returns, so a pointer to the local search is enough. Its own
    // result is also FALSE when the callback stops early, which is why only found is looked at.
    EnumWindows(matchTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The icon as the control shows it on the screen, against the icon drawn
// here on the same background: icon handles do not cross processes.
std::vector<COLORREF> shownPixels(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    const HDC screen = GetDC(nullptr);
    std::vector<COLORREF> pixels;
    for (LONG y = r.top; y < r.bottom; ++y) {
        for (LONG x = r.left; x < r.right; ++x) {
            pixels.push_back(GetPixel(screen, x, y));
        }
    }
    ReleaseDC(nullptr, screen);
    return pixels;
}

std::vector<COLORREF> drawnPixels(LPCWSTR id, int width, int height, COLORREF background) {
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    // Made from the screen's context: a new memory context holds a monochrome bitmap, and one
    // compatible with that would lose the colours.
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    const HBRUSH brush = CreateSolidBrush(background);
    const RECT all{0, 0, width, height};
    FillRect(memory, &all, brush);
    // Zero width and height with DI_DEFAULTSIZE draw the icon at the system's icon size; whatever
    // the control has beyond that stays background.
    DrawIconEx(memory, 0, 0, LoadIconW(nullptr, id), 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels.push_back(GetPixel(memory, x, y));
        }
    }
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(memory, previous);
    DeleteObject(brush);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// Describes the box as a JSON object. The icon is named by drawing the standard icons in turn and
// comparing pixels with the screen; without an exact match, or without an icon control, it stays
// "none".
std::string messageBox(HWND box) {
    std::string out = "{\"title\": " + quoted(utf8(windowText(box)));
    out += ", \"text\": " + quoted(utf8(windowText(GetDlgItem(box, 0xFFFF))));
    // Windows numbers the icon 0x14, Wine 0x440.
    HWND iconControl = GetDlgItem(box, 0x14);
    if (iconControl == nullptr) {
        iconControl = GetDlgItem(box, 0x440);
    }
    std::string kind = "none";
    if (iconControl != nullptr) {
        RECT r;
        GetWindowRect(iconControl, &r);
        const auto shown = shownPixels(iconControl);
        for (const auto& [name, id] :
             {std::pair{"stop", IDI_HAND}, std::pair{"warning", IDI_WARNING},
              std::pair{"information", IDI_INFORMATION}, std::pair{"question", IDI_QUESTION}}) {
            // The last pixel, at the bottom right, is taken as the background colour. The
            // emptiness test has to come first, since back() on an empty vector is undefined.
            if (!shown.empty() &&
                shown == drawnPixels(id, r.right - r.left, r.bottom - r.top, shown.back())) {
                kind = name;
            }
        }
    }
    out += ", \"icon\": " + quoted(kind) + ", \"buttons\": [";
    bool first = true;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        // Hidden buttons are left out, so the list holds what the user can choose from, in the
        // order of the child windows.
        if (classOf(child) == L"Button" && IsWindowVisible(child)) {
            out += first ? "" : ", ";
            out += quoted(utf8(windowText(child)));
            first = false;
        }
    }
    out += "], \"owned\": " + std::string(GetWindow(box, GW_OWNER) != nullptr ? "true" : "false");
    return out + "}";
}

int state() {
    const HWND form = findTopLevel(L"TForm1");
    if (form == nullptr) {
        std::puts("{}");
        return 0;
    }
    RECT window;
    GetWindowRect(form, &window);
    RECT client;
    GetClientRect(form, &client);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(form, MONITOR_DEFAULTTONEAREST), &monitor);
    const LONG style = GetWindowLongW(form, GWL_STYLE);
    std::string out = "{\"caption\": " + quoted(utf8(windowText(form)));
    out += ", \"window\": " + rect(window) + ", \"client\": " + rect(client);
    out += ", \"work\": " + rect(monitor.rcWork);
    POINT origin{0, 0};
    ClientToScreen(form, &origin);
    out += ", \"origin\": [" + std::to_string(origin.x) + ", " + std::to_string(origin.y) + "]";
    out += ", \"visible\": " + std::string(IsWindowVisible(form) ? "true" : "false");
    out += ", \"dpi\": " + std::to_string(GetDpiForWindow(form));
    out += ", \"sizable\": " + std::string((style & WS_THICKFRAME) != 0 ? "true" : "false");
    out += ", \"maximizable\": " + std::string((style & WS_MAXIMIZEBOX) != 0 ? "true" : "false");
    out += ", \"enabled\": " + std::string(IsWindowEnabled(form) ? "true" : "false");
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(GetWindowThreadProcessId(form, nullptr), &thread);
    out += ", \"focus\": " +
           std::to_string(thread.hwndFocus != nullptr ? GetDlgCtrlID(thread.hwndFocus) : 0);
    out += ", \"active\": " + std::string(thread.hwndActive == form ? "true" : "false");
    out += ", \"capture\": " +
           std::to_string(thread.hwndCapture != nullptr ? GetDlgCtrlID(thread.hwndCapture) : 0);
    // What the dialog manager asks the window for when Enter is pressed.
    const auto defaultId = static_cast<DWORD>(SendMessageW(form, DM_GETDEFID, 0, 0));
    out += ", \"defaultId\": [" + std::to_string(LOWORD(defaultId)) + ", " +
           std::to_string(HIWORD(defaultId)) + "]";
    out += ", \"controls\": [";
    bool first = true;
    for (HWND child = GetWindow(form, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const LONG childStyle = GetWindowLongW(child, GWL_STYLE);
        out += first ? "" : ", ";
        first = false;
        out += "{\"id\": " + std::to_string(GetDlgCtrlID(child));
        out += ", \"class\": " + quoted(utf8(classOf(child)));
        out += ", \"text\": " + quoted(utf8(windowText(child)));
        out += ", \"box\": " + rect(placeIn(form, child));
        out += ", \"tabstop\": " + std::string((childStyle & WS_TABSTOP) != 0 ? "true" : "false");
        out +=
            ", \"checked\": " + std::string(SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED &&
                                                    classOf(child) == L"Button"
                                                ? "true"
                                                : "false");
        if (classOf(child) == L"Edit") {
            DWORD start = 0;
            DWORD end = 0;
            SendMessageW(child, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                         reinterpret_cast<LPARAM>(&end));
            out += ", \"selection\": [" + std::to_string(start) + ", " + std::to_string(end) + "]";
        }
        if (classOf(child) == L"OrtalvinImage") {
            out += ", \"accessible\": " + accessible(child);
        }
        out += ", \"default\": " +
               std::string(classOf(child) == L"Button" && (childStyle & 0x0F) == BS_DEFPUSHBUTTON
                               ? "true"
                               : "false");
        out += "}";
    }
    out += "]";
    const HWND box = findTopLevel(L"#32770");
    out += ", \"messageBox\": " + (box != nullptr ? messageBox(box) : std::string("null"));
    std::puts((out + "}").c_str());
    return 0;
}

// The version resource's product version of a program file, and "icon" when
// it holds the program's icon.
int version(const wchar_t* program) {
    DWORD ignored = 0;
    std::vector<char> data(GetFileVersionInfoSizeW(program, &ignored));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    // The order matters, as each call relies on the one before. A file without version information
    // reports size 0 and ends here with exit code 1. On success fixed points into data, as text
    // does later, so data has to live until the line is printed.
    if (data.empty() ||
        !GetFileVersionInfoW(program, 0, static_cast<DWORD>(data.size()), data.data()) ||
        !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &size)) {
        return 1;
    }
    wchar_t* text = nullptr;
    // If the file lacks this string, text stays null and an empty string is printed in its place.
    VerQueryValueW(data.data(), L"\\StringFileInfo\\041304B0\\ProductVersion",
                   reinterpret_cast<void**>(&text), &size);
    // Loaded as data, the program's resources can be read without running any of its code.
    const HMODULE module = LoadLibraryExW(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    const bool icon =
        module != nullptr && FindResourceW(module, MAKEINTRESOURCEW(1), RT_GROUP_ICON) != nullptr;
    // Prints the first three of the four version numbers: 0x00010002 and 0x00030004 give 1.2.3.
    // After a space comes the version string, then the word icon if the icon was found.
    std::printf("%u.%u.%u %s%s\n", HIWORD(fixed->dwProductVersionMS),
                LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
                text != nullptr ? utf8(text).c_str() : "", icon ? " icon" : "");
    return 0;
}

// Dark pixels, as text is drawn, from the screen or from a bitmap of ours.
using Ink = std::vector<bool>;

Ink inkOnScreen(const RECT& r) {
    const HDC screen = GetDC(nullptr);
    Ink ink;
    for (LONG y = r.top; y < r.bottom; ++y) {
        for (LONG x = r.left; x < r.right; ++x) {
            const COLORREF pixel = GetPixel(screen, x, y);
            ink.push_back(GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel) < 3 * 128);
        }
    }
    ReleaseDC(nullptr, screen);
    return ink;
}

// The text as a label draws it: from its top-left corner, clipped to its box.
Ink inkDrawn(HFONT font, const std::wstring& text, int width, int height) {
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ previousBitmap = SelectObject(memory, bitmap);
    const HGDIOBJ previousFont = SelectObject(memory, font);
    const RECT all{0, 0, width, height};
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(memory, TRANSPARENT);
    SetTextColor(memory, RGB(0, 0, 0));
    TextOutW(memory, 0, 0, text.data(), static_cast<int>(text.size()));
    Ink ink;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const COLORREF pixel = GetPixel(memory, x, y);
            ink.push_back(GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel) < 3 * 128);
        }
    }
    SelectObject(memory, previousFont);
    SelectObject(memory, previousBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ink;
}

int CALLBACK addFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) {
    auto& families = *reinterpret_cast<std::vector<std::wstring>*>(data);
    if (font->lfFaceName[0] != L'@' &&
        std::find(families.begin(), families.end(), font->lfFaceName) == families.end()) {
        families.emplace_back(font->lfFaceName);
    }
    return 1;
}

HFONT fontOf(const std::wstring& face, int characterHeight) {
    return CreateFontW(-characterHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                       face.c_str());
}

// Every installed face at every character height up to the label's, until
// one draws the label's caption pixel for pixel as the screen shows it.
int texts() {
    const HWND form = findTopLevel(L"TForm1");
    const HWND label = form != nullptr ? GetDlgItem(form, 104) : nullptr;
    if (label == nullptr) {
        return 1;
    }
    RECT box;
    GetWindowRect(label, &box);
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    const std::wstring caption = windowText(label);
    const Ink shown = inkOnScreen(box);
    std::vector<std::wstring> families;
    const HDC screen = GetDC(nullptr);
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(screen, &all, addFamily, reinterpret_cast<LPARAM>(&families), 0);
    ReleaseDC(nullptr, screen);
    for (const std::wstring& face : families) {
        for (int characterHeight = height / 2; characterHeight <= height; ++characterHeight) {
            const HFONT font = fontOf(face, characterHeight);
            if (inkDrawn(font, caption, width, height) == shown) {
                const HDC dc = GetDC(nullptr);
                const HGDIOBJ previous = SelectObject(dc, font);
                TEXTMETRICW metrics{};
                GetTextMetricsW(dc, &metrics);
                std::string out = "{\"face\": " + quoted(utf8(face)) +
                                  ", \"height\": " + std::to_string(metrics.tmHeight) +
                                  ", \"extents\": {";
                bool first = true;
                for (HWND child = GetWindow(form, GW_CHILD); child != nullptr;
                     child = GetWindow(child, GW_HWNDNEXT)) {
                    const std::wstring text = windowText(child);
                    SIZE extent{};
                    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &extent);
                    out += first ? "" : ", ";
                    first = false;
                    out += "\"" + std::to_string(GetDlgCtrlID(child)) + "\": [" +
                           std::to_string(extent.cx) + ", " + std::to_string(extent.cy) + "]";
                }
                SelectObject(dc, previous);
                ReleaseDC(nullptr, dc);
                DeleteObject(font);
                std::puts((out + "}}").c_str());
                return 0;
            }
            DeleteObject(font);
        }
    }
    std::puts("null");
    return 0;
}

// The probe's own windows and event hooks are served until WM_QUIT is posted
// to this thread.
void pumpMessages() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
}

DWORD pumpingThread = 0;
int descriptionChanges = 0;
int untilFocusOn = 0;

// Events come in the order the program's thread made them, so once the
// control has the keyboard every description change told before is counted.
void CALLBACK onWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                         DWORD) {
    if (event == EVENT_OBJECT_FOCUS && GetDlgCtrlID(window) == untilFocusOn) {
        PostThreadMessageW(pumpingThread, WM_QUIT, 0, 0);
    } else if (event == EVENT_OBJECT_DESCRIPTIONCHANGE && classOf(window) == L"OrtalvinImage" &&
               object == OBJID_CLIENT && child == CHILDID_SELF) {
        ++descriptionChanges;
    }
}

int described(int control) {
    const HWND form = findTopLevel(L"TForm1");
    if (form == nullptr) {
        return 1;
    }
    DWORD process = 0;
    GetWindowThreadProcessId(form, &process);
    pumpingThread = GetCurrentThreadId();
    untilFocusOn = control;
    // One hook for the focus and the descriptions, so that they come in the
    // order they were told in.
    const HWINEVENTHOOK hook =
        SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_DESCRIPTIONCHANGE, nullptr, onWinEvent,
                        process, 0, WINEVENT_OUTOFCONTEXT);
    if (hook == nullptr) {
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    pumpMessages();
    UnhookWinEvent(hook);
    std::printf("%d\n", descriptionChanges);
    return 0;
}

// Waits for the end of the probe's standard input, then ends the pumping.
DWORD WINAPI quitWhenInputEnds(void*) {
    char buffer[64];
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) &&
           read > 0) {
    }
    PostThreadMessageW(pumpingThread, WM_QUIT, 0, 0);
    return 0;
}

// A window of the probe's own, active until the probe's standard input ends
// and then closed, which hands the activation back to the program's window.
int other() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"ProbeOther";
    RegisterClassW(&windowClass);
    const HWND window =
        CreateWindowExW(0, L"ProbeOther", L"Another window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                        200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
    SetForegroundWindow(window);
    SetActiveWindow(window);
    SetFocus(window);
    // The thread's message queue exists before the reader may post to it.
    pumpingThread = GetCurrentThreadId();
    const HANDLE reader = CreateThread(nullptr, 0, quitWhenInputEnds, nullptr, 0, nullptr);
    std::puts(GetForegroundWindow() == window ? "ready" : "not active");
    std::fflush(stdout);
    pumpMessages();
    WaitForSingleObject(reader, INFINITE);
    CloseHandle(reader);
    DestroyWindow(window);
    return 0;
}

// The program's window and its controls paint themselves now, from what they
// hold: the probe waits for each paint. Then a window of the probe's covers
// the image area and goes: the screen shows there only what the program puts
// there afterwards, from what it has painted now.
int exposed() {
    const HWND form = findTopLevel(L"TForm1");
    const HWND image = form != nullptr ? GetDlgItem(form, 111) : nullptr;
    if (image == nullptr ||
        !RedrawWindow(form, nullptr, nullptr,
                      RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW)) {
        return 1;
    }
    RECT area;
    GetWindowRect(image, &area);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = L"ProbeCover";
    RegisterClassW(&windowClass);
    const HWND cover =
        CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"ProbeCover", L"",
                        WS_POPUP, area.left, area.top, area.right - area.left,
                        area.bottom - area.top, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (cover == nullptr) {
        return 1;
    }
    ShowWindow(cover, SW_SHOWNOACTIVATE);
    UpdateWindow(cover);
    DestroyWindow(cover);
    return 0;
}

int close() {
    const HWND form = findTopLevel(L"TForm1");
    return form != nullptr && PostMessageW(form, WM_CLOSE, 0, 0) ? 0 : 1;
}

int pressOk() {
    const HWND box = findTopLevel(L"#32770");
    if (box == nullptr) {
        return 1;
    }
    // Sends the dialog the notification a click on OK would cause, so neither the mouse nor the
    // focus is needed. The call returns once the box has handled it.
    SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    return 0;
}

} // namespace

int wmain(int argc, wchar_t* argv[]) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"state") {
        return state();
    }
    if (command == L"other") {
        return other();
    }
    if (command == L"texts") {
        return texts();
    }
    if (command == L"close") {
        return close();
    }
    if (command == L"ok") {
        return pressOk();
    }
    if (command == L"described" && argc > 2) {
        return described(static_cast<int>(std::wcstol(argv[2], nullptr, 10)));
    }
    if (command == L"exposed") {
        return exposed();
    }
    if (command == L"version" && argc > 2) {
        return version(argv[2]);
    }
    std::fputs("usage: window_probe state | texts | other | close | ok | described CONTROL |"
               " exposed | version PROGRAM\n",
               stderr);
    return 2;
}
