/*
 * Hands the arguments to app_main; main itself then returns 0.
 */
#include "app/run.hpp"

int main(int argc, char** argv) { app::app_main(argc, argv); }
