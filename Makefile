# The two entry points of the README. Each installs and builds what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: play test build deps configure clean

play: build
	$(BUILD)/pondwander

# After ctest, the ink conformance summary ("ink-proof: N passed, M failed, K known"),
# which ctest hides for a passing test; the target's status stays ctest's.
test: build
	@cd $(BUILD) && rm -f ink-proof.txt && ctest --output-on-failure -j $(JOBS) --timeout 600; status=$$?; \
	  if [ -f ink-proof.txt ]; then cat ink-proof.txt; fi; exit $$status

build: configure
	cmake --build $(BUILD) -j $(JOBS)

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja

deps:
	@scripts/install-deps

clean:
	rm -rf $(BUILD)
