// The Qandor application: registers the common controls, runs the main dialog and
// ends when it closes.
#pragma once

#include "win32/win_app.h"

class CQandorApp : public CWinApp {
public:
    // Returns false: the process ends as soon as the dialog has closed.
    bool InitInstance() override;
    // There is no help: the standard Help command (F1) has no handler and does nothing.
};
