// The program's one application object, constructed before the entry point
// runs.
#include "ui/main_dialog/main_app.h"

qv::CMainApp theApp;
