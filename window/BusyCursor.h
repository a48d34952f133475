#pragma once

// Shows the busy cursor over the program's windows while it lives. A redraw
// of a large figure can take a noticeable while; a quick one ends before the
// screen shows the change.
class BusyCursor {
  public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
