#include "ui/session_tip.h"

#include "engine/web_session.h"
#include "browser/string_table.h"

namespace lumetta::ui {

QString sessionTip(const TWebSession& session) {
    const QString jobFile = QString::fromStdString(session.jobFileName);
    const qsizetype dot = jobFile.lastIndexOf(u'.');
    const QString name = dot < 0 ? jobFile : jobFile.left(dot);
    const QString url = session.rootUrl.text.empty() ? uiText(u"NO_ROOT_URL")
                                                     : QString::fromStdString(session.rootUrl.text);
    // One substitution pass, so a name or URL holding "%2" stays as it is.
    return uiText(u"SESSION_TIP")
        .arg(name, url, QString::number(session.dispatchedCount.load()),
             QString::number(session.pageQueue.written()),
             QString::number(session.resourceQueue.written()));
}

QString projectNameOf(const TWebSession& session) {
    const QString jobFile = QString::fromStdString(session.jobFileName);
    return jobFile.section(u'.', 0, 0);
}

} // namespace lumetta::ui
