#pragma once

class ExuiControl;
class ServerReply;

// A reply to a storing request of the management page whose result the person was told is unknown comes late: it
// changes no editor and no box, refreshes its list, and says what the clinic did (`done`: stored or deleted;
// otherwise refused) over `over`, the line heading that list, clear of an editor open over the list. A reply that
// answers no request of this desk says nothing.
void ShowLateReplyNotice(ExuiControl& over, const ServerReply& reply, bool done);
