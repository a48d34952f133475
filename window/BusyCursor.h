#pragma once

// Shows the busy cursor over the program's windows while it lives: while a
// redraw's figure is read, which on a slow share can take a while, and
// drawn. A quick one ends before the screen shows the change.
class BusyCursor {
  public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
