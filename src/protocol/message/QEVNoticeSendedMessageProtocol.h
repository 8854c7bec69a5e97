#pragma once

#include "protocol/message/QEVNoticeMessageListProtocol.h"

//! A page of the administrator notices the user sent (0x6109 -> 0x6110); the bodies are those of
//! the received-notice pages.
class QEVNoticeSendedMessageProtocol : public QEVNoticeMessageListProtocol {
};
