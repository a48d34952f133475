/*
 * Passes all arguments, program name first, on and returns the exit status.
 */
#include "render/Render.h"

int main(int argc, char* argv[]) {
    return ortalvin::runRender({argv, argv + argc});
}
