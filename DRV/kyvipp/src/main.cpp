// kyvipp: the suite's card printers as IPP Everywhere printers of the machine (see CardPrinterApp.h).
//
//   kyvipp server [-o server-port=N] [-o log-level=LEVEL]   runs the printer application in the foreground
//   kyvipp --help                                           PAPPL's own sub-commands (status, jobs, submit ...)
//
// Exit codes are PAPPL's main loop's: 0 done, 1 failed.
#include "CardPrinterApp.h"

int main(int argc, char* argv[]) {
    return kyvipp::RunCardPrinterApp(argc, argv);
}
