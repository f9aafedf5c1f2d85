// sway-pointer X Y SECONDS: puts the pointer of the Wayland session at (X, Y) through a virtual
// pointer device and keeps the device that long (without one, sway shows no pointer).
#include "VirtualPointer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: sway-pointer X Y SECONDS\n", stderr);
        return 2;
    }
    VirtualPointer pointer;
    if (!pointer.usable()) {
        std::fputs("sway-pointer: no compositor with a virtual pointer\n", stderr);
        return 1;
    }
    pointer.moveTo(std::atoi(argv[1]), std::atoi(argv[2]));
    std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[3])));
    return 0;
}
