#include "app/gui/ApplicationSetup.h"
#include "app/gui/FormRoutines.h"
#include "app/gui/WaitWindowRunner.h"
#include "app/gui/progress.h"
#include "app/untGlobal.h"
#include "browse/gui/comquery.h"
#include "browse/gui/untMain.h"
#include "data/untDataM.h"
#include "edit/gui/untPersonInfoAddon.h"
#include "jet/gui/JetStartup.h"
#include "platform/SingleInstance.h"
#include "platform/gui/DesktopDocumentOpener.h"
#include "platform/gui/QtUi.h"
#include "reports/office/GeneratedDocuments.h"
#include "server/ServerPassword.h"

#include <QApplication>

using namespace kvam;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    // One instance per program directory; a second start shows nothing.
    SingleInstance instance(QStringLiteral("kvamIns"), AppDirOf(QCoreApplication::applicationFilePath()));
    if (!instance.tryAcquire())
        return 0;

    setUpApplication();

    QtUi ui;
    setUi(&ui);
    DesktopDocumentOpener opener;
    setDocumentOpener(&opener);
    WaitWindowRunner waitRunner;
    setTaskRunner(&waitRunner);

    TfrmMain frmMain;
    // Documents shown in earlier runs were the user's to save; old ones go.
    removeOldGeneratedDocuments(AppDir + QStringLiteral("/temp"));
    TfrmProgress frmProgress;
    setProgressDisplay(&frmProgress);
    // A server password libpq does not find is asked for once.
    ServerPassword::setQuestion(
        [](const QString &text, const QString &caption) { return kvam::ui().password(text, caption); });
    // An office's Windows edition database is converted before anything connects.
    if (migrateDatabaseAtStart() == StartupDatabase::Refused)
        return 1;
    TDataM dataM;
    DataM = &dataM;
    LogError(dataM.DataModuleCreate());
    if (!dataM.upgradeNotice().isEmpty())
        showMessage(dataM.upgradeNotice(), QStringLiteral("提示"), MsgIcon::Warning);
    if (dataM.terminationRequested())
        return 1;
    TfrmQueryTj frmQueryTj(&frmMain);
    TfrmPersonInfoAddon frmPersonInfoAddon(&frmMain);
    frmMain.useForms(&frmQueryTj, &frmPersonInfoAddon);
    centreOnDesktop(&frmMain);
    frmMain.show();
    return app.exec();
}
