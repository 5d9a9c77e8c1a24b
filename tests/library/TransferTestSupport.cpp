/*
 * Defines the static fixture state that one suite's tests share between them.
 */
#include "TransferTestSupport.h"

std::unique_ptr<vt::test::DevService> vt::test::LibraryTransfersTest::service;
std::unique_ptr<juce::PropertiesFile> vt::test::LibraryTransfersTest::settings;
juce::String vt::test::LibraryTransfersTest::previousProbeAddress;
