# The two entry points of the README. Each installs and builds what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: play test build deps configure clean

play: build
	$(BUILD)/pondwander

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

build: configure
	cmake --build $(BUILD) -j $(JOBS)

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja

deps:
	@scripts/install-deps

clean:
	rm -rf $(BUILD)
