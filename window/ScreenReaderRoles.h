#pragma once

// Gives the window and its image area the roles a screen reader expects of
// them, a frame and a picture, instead of the plain widget's. Safe to call
// more than once.
void giveScreenReaderRoles();
