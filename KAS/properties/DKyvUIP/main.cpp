// The properties program: the dialog of one printer. KYV_DKYVUIP_SCRIPTED_BOXES set in the environment
// makes every message box a line on the standard output answered with its default button.
#include "AppManager.h"
#include "MessageBoxes.h"

#include <memory>

int main(int argc, char** argv) {
    std::unique_ptr<IMessageBoxes> boxes;
    if (qEnvironmentVariableIsSet("KYV_DKYVUIP_SCRIPTED_BOXES")) {
        boxes = std::make_unique<ScriptedMessageBoxes>(true);
    } else {
        boxes = std::make_unique<QtMessageBoxes>();
    }
    std::unique_ptr<IAppManager> app(FactoryAppManager::Build(argc, argv, boxes.get()));
    if (app == nullptr) {
        return 1;
    }
    return app->Initialize() ? app->Execute() : 1;
}
