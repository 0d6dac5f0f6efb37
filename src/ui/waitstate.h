#pragma once
// Whether the program is inside a wait on the line (waits may nest). While one
// runs, a window's close request is refused and a screen unloaded meanwhile
// outlives it, so the handler under the wait never finds its screen gone.
#include <QObject>

namespace ui {

class WaitState final : public QObject {
    Q_OBJECT
public:
    static WaitState &instance();
    bool running() const { return m_depth > 0; }

Q_SIGNALS:
    // The outermost wait has ended.
    void allEnded();

private:
    friend class WaitScope;
    int m_depth = 0;
};

// Marks one wait for as long as it lives.
class WaitScope {
public:
    WaitScope();
    ~WaitScope();
    WaitScope(const WaitScope &) = delete;
    WaitScope &operator=(const WaitScope &) = delete;
};

inline bool waitRunning() { return WaitState::instance().running(); }

} // namespace ui
