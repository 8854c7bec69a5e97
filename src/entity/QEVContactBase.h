#pragma once

#include <QMetaType>
#include <QString>

#include <memory>

//! Base of every address-book entry: a display name, a pinyin sort key and the selection mark of
//! the recipient pickers. Entries are shared, so a mark set in one picker is seen by all holders.
class QEVContactBase {
public:
    virtual ~QEVContactBase() = default;

    //! Selection mark of the recipient pickers.
    bool checked = false;
    //! Sort key: the pinyin of the name as the contact download supplies it.
    QString pinyinName;

    //! The name a screen shows; computed on every read.
    virtual QString displayName() const { return {}; }
};

using QEVContactBasePtr = std::shared_ptr<QEVContactBase>;
Q_DECLARE_METATYPE(QEVContactBasePtr)
