# The public interface, the result values and the per-block pipeline.
target_sources(velorn_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AnalysisCore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Downmix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PitchExtraction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Resample.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Results.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vELORn.cpp
)
