// main.cpp -- the program's entry point
#include "app/game.h"

int main(int, char**) { return WinMain(nullptr, nullptr, nullptr, 0); }
