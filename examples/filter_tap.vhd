library ieee;
use ieee.std_logic_1164.all;

entity filter_tap is
  port (clk    : in  std_logic;
        sample : in  std_logic_vector(7 downto 0);
        scaled : out std_logic_vector(15 downto 0));
end entity;

architecture rtl of filter_tap is
component SCALE is
   port (   x: in  std_logic_vector(7 downto 0);
              clk: in  std_logic;
                y: out std_logic_vector(15 downto 0));
   end component;
begin
  tap : SCALE port map (x => sample, clk => clk, y => scaled);
end architecture;
