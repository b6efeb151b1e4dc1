/* Fourth procedure script: the work marks of the orders journal. A mark
   touches only the order's stage and its date, never its car or customer. */

;------------------------------ spOrdersSetActiveTime -------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spOrdersSetActiveTime (
  ID         INTEGER,
  ACTIV_DATE TIMESTAMP)
AS
BEGIN
  UPDATE ORDERS SET MODE = 2, ACTIV_DATE = :ACTIV_DATE WHERE ID = :ID;
END^
SET TERM ; ^

;------------------------------ spOrdersSetCloseTime --------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spOrdersSetCloseTime (
  ID         INTEGER,
  CLOSE_DATE TIMESTAMP)
AS
BEGIN
  UPDATE ORDERS SET MODE = 3, CLOSE_DATE = :CLOSE_DATE WHERE ID = :ID;
END^
SET TERM ; ^

COMMIT;
