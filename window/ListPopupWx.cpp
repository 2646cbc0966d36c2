// Every port but GTK 3 (see ListPopup.h): their lists already open whole.
#include "window/ListPopup.h"

void OpenListWhole(wxChoice*) {}
