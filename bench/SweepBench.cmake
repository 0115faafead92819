# The program's sweep time against the headless runner's: built beside both, run by hand in a
# Release build (never a test).
add_executable(SweepBench ${CMAKE_CURRENT_SOURCE_DIR}/bench/SweepBench.cpp)
target_link_libraries(SweepBench PRIVATE pq_qt)
add_dependencies(SweepBench pq_run_design)
