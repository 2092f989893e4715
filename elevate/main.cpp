// ElevateMark's entry: the program reads no command line.
#include "elevate/elevate_mark.h"

int main() {
    char16_t none[1] = {0};
    return elevate::wWinMain(nullptr, nullptr, none, 10);
}
