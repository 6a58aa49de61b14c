#pragma once
#include "Notification/IGloNotExtComManager.h"

namespace quillon {

// The internal listener pipe: a printer of this process hands one notification to the notification pipe.
class IGloNotIntComListener {
public:
    // Starts the first pipe instance, its requests going to manager (which must outlive this object); 1 on
    // success, 0 when already started or failed.
    virtual int Initialize(IGloNotExtComManager* manager) = 0;

    // Ends the connection being served and the pipe.
    virtual ~IGloNotIntComListener() = default;
};

} // namespace quillon
