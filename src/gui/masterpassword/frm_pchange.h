#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class DialogKeys;
class ListSession;
class QLabel;
class QLineEdit;
class QPushButton;
class StrengthMeter;

// Changes the master password while the list is open.
class frm_pchange : public QWidget {
    Q_OBJECT
public:
    // Opens the one change dialog, or brings it forward as it is.
    // keys: whether Return and Escape work in it (none: as described).
    static frm_pchange* showOnce(ListSession& session, const DialogKeys* keys = nullptr);

    QLabel* Label1;
    QLineEdit* txt_old;
    QLabel* Label2;
    QLineEdit* txt_new;
    QLabel* Label3;
    QLineEdit* txt_confirm;
    QPushButton* Command1;
    QPushButton* Command2;
    // Under strong protection only: how long the new password would hold
    // out, as the strong set-up shows it (the described dialog has none).
    StrengthMeter* fra_strength = nullptr;

public slots:
    void Command1_Click();
    void Command2_Click();

private:
    frm_pchange(ListSession& session, const DialogKeys* keys);
    ListSession& m_session;
    static inline QPointer<frm_pchange> s_instance;
};
