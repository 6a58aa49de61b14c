// The centre window program: one application object, initialised, run and deleted.
#include "AppManager.h"

#include <memory>

int main(int argc, char** argv) {
    std::unique_ptr<quillonUI1::IAppManager> app = quillonUI1::FactoryAppManager::Build(argc, argv);
    if (app == nullptr) {
        return 1;
    }
    return app->Initialize() ? app->Execute() : 1;
}
