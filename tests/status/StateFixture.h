/*
 * Gives each status test the same starting point by clearing the dryer image, the link and decoder
 * fields and the picture, warning and blink state, then installing a new text card. These states
 * are shared by the whole process, so a value that SetUp does not reset carries over into the next
 * test. The setters write straight into the image by offset, and the offset must lie inside it.
 */
#pragma once
// A clean DryerState for each test, with helpers to set fields by offset.
#include "link/DryerState.h"
#include "tests/status/TestCard.h"
#include "status/StatusScreens.h"

#include <gtest/gtest.h>

#include <QString>

inline const QString deg(QChar(0xB0));

class StateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s().reset();
        dryer::decoderState().siUnits = 0;
        // Must not be 0, which the warning window shows as a lost connection.
        dryer::linkState().linkAliveCounter = 10;
        dryer::linkState().resyncRequest = 0;
        status::pictureState() = status::PictureState{};
        status::warningState() = status::WarningState{};
        status::blinkWord() = 0;
        card::install();
    }
    static dryer::DryerState& s() { return dryer::dryerState(); }
    static void set(int offset, uint8_t v) { s().status[offset].store(v); }
    // Low byte first: 3500 is 0x0DAC, so 0xAC goes to offset and 0x0D to the one after it.
    static void setLe16(int offset, uint16_t v)
    {
        set(offset, v & 0xFF);
        set(offset + 1, v >> 8);
    }
    static void setBe16(int offset, uint16_t v)
    {
        set(offset, v >> 8);
        set(offset + 1, v & 0xFF);
    }
    // n counts fan/heaters from 1, and fanHeaterEntry turns it into the offset of that entry.
    static void setFan(int first, int n, uint8_t v) { set(dryer::off::fanHeaterEntry(first, n, 1), v); }
};
