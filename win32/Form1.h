#pragma once

#include "cycle/FigureReading.h"
#include "cycle/WindowLayout.h"
#include "cycle/WindowRedraw.h"

#include <array>
#include <cstdint>
#include <windows.h>

// The program's one window: the image area on the left, the controls on the
// right. Its handlers only run the redraw cycle and show the result.
class TForm1 {
  public:
    static void registerClass(HINSTANCE instance);
    // Builds the window and draws the first plot; the window is not shown
    // yet. Only a figure that cannot be read in time (ortalvin::firstReadWait)
    // leaves the plot to follow once the window shows.
    static HWND create(HINSTANCE instance);

    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

  private:
    explicit TForm1(HWND window);
    ~TForm1();

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    void starten();
    void Button1Click();
    void RadioGroup1Click();

    void onCommand(int id, int code);
    void onDpiChanged(UINT dpi, const RECT& suggested);
    void onActivate(WORD state, bool minimized);
    void restoreFocus();
    void createControls();
    HFONT useDpi(UINT dpi);
    void layOut(HFONT font);
    void pickItem(int index);
    void askForRedraw();
    void redrawOnRead();
    ortalvin::RedrawReport redrawImage(ortalvin::FigureRead read);
    void showBusy(bool busy);
    bool onSetCursor(int hitTest);
    void fitToImage();
    int scaled(std::int32_t length) const;
    RECT scaledBox(ortalvin::layout::Box box) const;

    HWND window_;
    HWND Image1_ = nullptr;
    HWND Button1_ = nullptr;
    HWND SpinEdit1_ = nullptr;
    HWND UpDown1_ = nullptr;
    HWND Label1_ = nullptr;
    HWND RadioGroup1_ = nullptr;
    // The control that had the keyboard when the window was last active.
    HWND focused_ = nullptr;
    std::array<HWND, ortalvin::layout::radioGroup1Items.size()> items_{};
    int itemIndex_ = static_cast<int>(ortalvin::layout::initialModel);
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    // The measured text height over the layout's 13.
    double ratio_ = 1;
    HFONT font_ = nullptr;
    ortalvin::WindowRedraw windowRedraw_;
    ortalvin::FigureReading figureReading_;
    // While a redraw asked for is not yet shown, and the cursor before it.
    bool busy_ = false;
    HCURSOR idleCursor_ = nullptr;
};
