#pragma once

// What the desktop knows the program by: the name of its launcher and the
// icon of its windows. Set once, before the window is made.
void identifyProgram();
