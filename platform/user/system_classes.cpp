// The control classes every program finds registered: USER makes them when it starts and again after a reset.
#include "dialog_internal.h"

namespace wm {

void RegisterSystemClasses() {
    RegisterStaticClass();
    RegisterButtonClass();
    RegisterDialogClass();
}

}  // namespace wm
