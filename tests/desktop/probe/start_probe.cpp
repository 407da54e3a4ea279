// Starts the desktop backend and says whether it could: 0 when it started.
#include "toolkit/desktop/desktop_backend.h"

int main(int argc, char** argv) { return vextora::startDesktopBackend(argc, argv) ? 0 : 1; }
