// TarnSvc: the framework service. See TarnService.h for the command line and the exit codes.
#include "TarnMemory.h"
#include "TarnService.h"

int main(int argc, char** argv) {
    Tarn::LimitRetainedMemory();
    Tarn::TarnService service;
    return service.Run(argc, argv);
}
