#pragma once

#include <QStringList>

class QCoreApplication;

namespace zelko {

// The toolkit's own texts in Simplified Chinese (the text fields' context
// menus, the standard dialogs' buttons): Qt's "qtbase" catalogue for zh_CN,
// looked up in a "translations" folder beside the program (a deployed build)
// and then in Qt's installed translations (the distribution's package).
// Returns true when a catalogue was installed.
bool installQtTranslations(QCoreApplication &app);

// Where the catalogue is looked up, in order.
QStringList qtTranslationFolders();

} // namespace zelko
