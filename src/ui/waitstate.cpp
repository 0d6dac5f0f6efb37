/*
 * A shared depth counter: each live WaitScope adds one, and allEnded fires when the count returns
 * to zero.
 */
#include "ui/waitstate.h"

namespace ui {

WaitState &WaitState::instance()
{
    static WaitState state;
    return state;
}

WaitScope::WaitScope() { ++WaitState::instance().m_depth; }

WaitScope::~WaitScope()
{
    WaitState &state = WaitState::instance();
    if (--state.m_depth == 0)
        Q_EMIT state.allEnded();
}

} // namespace ui
