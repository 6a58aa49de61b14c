// The centre window program: one application object, initialised, run and deleted.
#include "AppManager.h"

int main(int argc, char** argv) {
    quillonUI1::IAppManager* app = quillonUI1::FactoryAppManager::Build(argc, argv);
    if (app == nullptr) {
        return 1;
    }
    const int result = app->Initialize() ? app->Execute() : 1;
    delete app;
    return result;
}
