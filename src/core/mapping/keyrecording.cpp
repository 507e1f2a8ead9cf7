// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/mapping/keyrecording.h"

#include "core/mapping/nativekeys.h"

#include <algorithm>

KeyRecording::State KeyRecording::press(const NativeKey& key)
{
    // Once the recording has ended in any state, further presses change nothing.
    if (m_state != State::Recording)
        return m_state;
    // A key that is already down repeats its press while held; the repeats are ignored.
    if (m_down.contains(key.code))
        return m_state;
    // Esc cancels only when it is the first key of the recording. After another key it is recorded
    // like any other key.
    if (m_pressed.isEmpty() && key.keyIndex == NativeKeys::kEscIndex) {
        m_state = State::Cancelled;
        return m_state;
    }
    m_down.append(key.code);
    // A key released and pressed again while other keys stay down is listed in m_pressed only
    // once.
    const bool seen = std::any_of(m_pressed.cbegin(), m_pressed.cend(),
                                  [&key](const NativeKey& pressed) { return pressed.code == key.code; });
    if (!seen)
        m_pressed.append(key);
    return m_state;
}

KeyRecording::State KeyRecording::release(quint32 code)
{
    // A release whose press was never seen (removeOne() fails) is ignored. The recording ends only
    // when the last key still down goes up.
    if (m_state != State::Recording || !m_down.removeOne(code) || !m_down.isEmpty())
        return m_state;

    // A key outside the table is checked before the key count, so four keys including one outside
    // the table give NotInTable.
    const bool allInTable =
        std::all_of(m_pressed.cbegin(), m_pressed.cend(), [](const NativeKey& key) { return key.keyIndex != 0; });
    if (!allInTable)
        m_state = State::NotInTable;
    else if (m_pressed.size() > kMaxKeys)
        m_state = State::TooManyKeys;
    else
        m_state = State::Finished;
    return m_state;
}

KeyAction KeyRecording::keys() const
{
    if (m_state != State::Finished)
        return KeyAction();
    QVector<NativeKey> ordered = m_pressed;
    // stable_partition moves the modifiers to the front and keeps press order within each group.
    // Pressing Q and then L_Ctrl yields L_Ctrl, Q.
    std::stable_partition(ordered.begin(), ordered.end(),
                          [](const NativeKey& key) { return NativeKeys::isModifier(key.keyIndex); });
    // Slots that no key fills stay 0, the key "none".
    int indexes[kMaxKeys] = {0, 0, 0};
    for (int i = 0; i < ordered.size() && i < kMaxKeys; ++i)
        indexes[i] = ordered.at(i).keyIndex;
    KeyAction action;
    action.key1 = indexes[0];
    action.key2 = indexes[1];
    action.key3 = indexes[2];
    return action;
}

QString KeyRecording::combination() const
{
    QStringList labels;
    for (const NativeKey& key : m_pressed)
        labels << key.label;
    return labels.join(QLatin1Char('+'));
}
