// Draws, but sits below the drawing level.
#include <SDL.h>
