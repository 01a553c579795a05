// The control classes every program finds registered: USER makes them when it starts and again after a reset.
#include "dialog_internal.h"
#include "wm_internal.h"

namespace wm {

void RegisterSystemClasses() {
    RegisterStaticClass();
    RegisterButtonClass();
    RegisterEditClass();
    RegisterListBoxClass();
    RegisterDialogClass();
    RegisterPrinterDriver();
}

}  // namespace wm
