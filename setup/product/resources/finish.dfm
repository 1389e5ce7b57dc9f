object finish: TWizardPage
  Caption = 'Finished'
  Width = 500
  Height = 360
  object Message: TLabel
    Caption = 'ZelvoMap Setup is done.'
    Left = 24
    Top = 72
    Width = 452
    Height = 48
  end
end
